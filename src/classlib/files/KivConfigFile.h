#pragma once
// The root of the library's configuration stores: named values in sections, kept as
// text. Subclasses supply GETSTRING, WRITESTRING and SETSTRING; dates, logicals, numbers
// and binary blocks are built here on top of them. Also the NUL-separated string lists
// (each string ended by a NUL, one more NUL after the last) the stores hand around.
#include "platform/runtime/Value.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace library {

class KIVCONFIGFILE : public QObject
{
    Q_OBJECT
public:
    explicit KIVCONFIGFILE(QObject *parent = nullptr) : QObject(parent) {}

    // The store's text for the entry, or the default when it is missing. Here a
    // placeholder answering the object itself.
    Q_INVOKABLE virtual platform::Value GETSTRING(const QString &section, const QString &entry,
                                                  const platform::Value &deflt = {});
    Q_INVOKABLE QString GETSTRINGUPPER(const QString &section, const QString &entry,
                                       const platform::Value &deflt = {});
    // A typed read. A missing default is one blank; a missing type (a type letter C, D,
    // L or N) is that of the default. Dates are stored YYYYMMDD, logicals as ".T."/".F.",
    // numbers as their decimal text; any other type reads as NIL.
    Q_INVOKABLE platform::Value GETVALUE(const QString &section, const QString &entry,
                                         const platform::Value &deflt = {},
                                         const platform::Value &type = {});
    Q_INVOKABLE virtual platform::Value SETSTRING(const QString &section, const QString &entry,
                                                  const platform::Value &text);
    Q_INVOKABLE virtual platform::Value SETVALUE(const QString &section, const QString &entry,
                                                 const platform::Value &value);
    Q_INVOKABLE virtual platform::Value WRITESTRING(const QString &section, const QString &entry,
                                                    const platform::Value &text);
    Q_INVOKABLE virtual platform::Value WRITEVALUE(const QString &section, const QString &entry,
                                                   const platform::Value &value);
    // count bytes as 2*count hexadecimal digits.
    platform::Value WRITEBINARY(const QString &section, const QString &entry, const void *data,
                                std::size_t count);
    // Fills count bytes of buffer from the stored digits (either case); bytes the text
    // does not reach become 0. Answers the stored text.
    QString GETBINARY(const QString &section, const QString &entry, void *buffer, std::size_t count);

    // The text form a value is stored in.
    static QString storedText(const platform::Value &value);
};

// The strings of a double-NUL list, in order; a list that begins with a NUL is empty.
platform::ValueArray SPLITDOUBLENULLIST(const char *block);
// The text forms of the elements as a double-NUL list, and its size in bytes. An empty
// array gives no block and leaves size as it was.
std::unique_ptr<char[]> BUILDDOUBLENULLIST(const platform::ValueArray &array, std::size_t &size);

} // namespace library
