#pragma once
// What the registry says about one key: how many subkeys and values it has, its longest
// names and data, and when it last changed. The change time is kept the way file times
// are shown in DOS form (local time, even seconds), as the registry class's callers
// compare it with file dates.
#include "classlib/registry/RegistryStore.h"
#include "platform/runtime/Value.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>

namespace library {

class KIVREGKEYINFO : public QObject
{
    Q_OBJECT
public:
    explicit KIVREGKEYINFO(QObject *parent = nullptr) : QObject(parent) {}

    // Typed operations, in method-table order.
    // The two DOS words of the UTC file time, in local time; a missing time or one the
    // words cannot hold (before 1980, after 2107) leaves both 0.
    virtual KIVREGKEYINFO &_SETDATETIME(const registry::FILETIME *utc);
    virtual QString LASTWRITETIME() const;
    // The empty date when the date word holds no real date.
    virtual QDate LASTWRITEDATE() const;
    virtual uint32_t SUBKEYS() const { return subKeys_; }
    virtual uint32_t MAXSUBKEYLEN() const { return maxSubKeyLen_; }
    virtual uint32_t VALUES() const { return values_; }
    virtual uint32_t MAXVALUENAMELEN() const { return maxValueNameLen_; }
    virtual uint32_t MAXVALUELEN() const { return maxValueLen_; }

    KIVREGKEYINFO &INIT(uint32_t subKeys, uint32_t maxSubKeyLen, uint32_t values, uint32_t maxValueNameLen,
                        uint32_t maxValueLen, const registry::FILETIME *lastWrite);

    // The late-bound entries. _SETDATETIME and INIT take the file time itself as a number
    // (a missing one is no time). An unknown name answers NIL and sets *known false.
    virtual platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr);

private:
    uint16_t timeWord_ = 0;
    uint16_t dateWord_ = 0;
    uint32_t subKeys_ = 0;
    uint32_t maxSubKeyLen_ = 0;
    uint32_t values_ = 0;
    uint32_t maxValueNameLen_ = 0;
    uint32_t maxValueLen_ = 0;
};

} // namespace library
