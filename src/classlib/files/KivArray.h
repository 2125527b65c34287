#pragma once
// An array walked like a table of records: a cursor, moves to the top, the bottom, an
// element or a number of elements away, before-the-first and past-the-last flags, and
// reading, writing, inserting and deleting at the cursor. The array is held by
// reference: CONTENTS hands out the live array and taking one over shares it.
#include "platform/runtime/Value.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace library {

class KIVARRAY : public QObject
{
    Q_OBJECT

public:
    // At most this many elements; more raises the runtime's numeric overflow error.
    static constexpr uint32_t MaxCount = 65535;

    // Takes over contents when it is an array or a KIVARRAY; anything else leaves it empty.
    explicit KIVARRAY(const platform::Value &contents = platform::Value(), QObject *parent = nullptr);

    // Typed operations; each calls the others virtually so that a subclass replacing one
    // changes every operation built on it.
    virtual void ADD(const platform::Value &value);
    virtual void APPEND();
    virtual bool CLEAR();
    virtual platform::Value DEL(uint32_t n);
    virtual platform::Value DELETE(uint32_t n);
    virtual platform::Value FILLUSING(const platform::Value &array);
    virtual platform::Value GET(uint32_t n);
    virtual bool GOBOTTOM();
    virtual bool GOTO(uint32_t n);
    virtual bool GOTOP();
    virtual void INS(const platform::Value &value, const platform::Value &position = platform::Value());
    virtual void INSERT(const platform::Value &value, const platform::Value &position = platform::Value());
    virtual platform::Value PUT(uint32_t n, const platform::Value &value);
    virtual platform::Value REPLACE(const platform::Value &value, const platform::Value &position = platform::Value());
    virtual int SCAN(const platform::Value &value, uint32_t start);
    virtual int SCANEXACT(const platform::Value &value);
    virtual int SEEK(const platform::Value &value);
    virtual platform::Value SETAT(const platform::Value &value, uint32_t n);
    // A rows value that is not a number counts as 1.
    virtual bool SKIP(const platform::Value &rows = platform::Value());
    virtual bool SKIPNEXT();
    virtual bool SKIPPREVIOUS();
    virtual void SORT(const platform::Value &start = platform::Value());
    virtual bool ZAP();

    // Accesses.
    bool BOF() const { return begin_; }
    // EOF is the C library's macro, hence the trailing underscore.
    bool EOF_() const { return end_; }
    platform::Value CONTENTS() const { return platform::Value(contents_); }
    virtual platform::Value CURRENT() const;
    bool EMPTY() const { return SIZE() == 0; }
    uint32_t LEN() const { return count_; }
    uint32_t POS() const { return position_; }
    uint32_t SIZE() const { return count_; }
    platform::Value ITEM(uint32_t n) { return GET(n); }

    // Assigns. CONTENTS takes an array or a KIVARRAY (whose array is then shared);
    // CURRENT answers the element it replaced, or NIL on an empty object.
    virtual void setCONTENTS(const platform::Value &x);
    virtual platform::Value setCURRENT(const platform::Value &value);
    void setITEM(const platform::Value &value, uint32_t n) { PUT(n, value); }
    void setELEMENT(const platform::Value &value, uint32_t n) { PUT(n, value); }

    // The late-bound entries: a message by name with dynamic arguments (a missing or NIL
    // unsigned argument becomes 0). Answers NIL for operations without a result; an
    // unknown name answers NIL and sets *known false.
    virtual platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr);
    // ASSIGN messages by name: CONTENTS, CURRENT, ITEM, ELEMENT (value first, then the index).
    virtual platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr);

    // The runtime's exact-comparison setting used by the scans: while it is off (the
    // default) a text element matches when it begins with the searched text. Answers the
    // previous setting.
    static bool SETEXACT(bool on);
    static bool exactComparison();

    // The runtime's array scan: index (from 1) of the first element from start on that
    // equals value, or 0; a start of 0 or below scans from the first element.
    static int arrayScan(const platform::ValueArray &array, const platform::Value &value, int64_t start = 1);
    // The same with a test applied to each element in turn.
    static int arrayScan(const platform::ValueArray &array, const std::function<bool(const platform::Value &)> &test,
                         int64_t start = 1);

protected:
    virtual platform::Value DELETECURRENT();
    virtual void PASTBOTTOM();
    virtual void PASTTOP();

    // Raises the numeric overflow error when the count would pass MaxCount; false when
    // the error block let the step go on (it is then refused).
    bool roomFor(uint64_t newCount, const char *operation) const;
    void takeOver(std::shared_ptr<platform::ValueArray> array);
    platform::ValueArray &items() { return *contents_; }

private:
    std::shared_ptr<platform::ValueArray> contents_ = std::make_shared<platform::ValueArray>();
    uint32_t position_ = 0;
    uint32_t count_ = 0;
    bool end_ = true;
    bool begin_ = true;
};

} // namespace library
