#pragma once
// Index key expressions: field names joined with '+' ("DSTAMP+TSTAMP", "LODE+FOID",
// "PRNAME"), each optionally behind an alias ("nustru->LODE").
//
// A character key, and any key of several fields, is the fields' stored bytes joined
// without trimming, as dBASE tools build character keys. A key of one numeric, date or
// logical field is the key Clipper stores for that type, so that the index is in
// numeric or chronological order and other dBASE tools can seek in it:
//   N  STR(value, length, decimals) with the leading blanks turned into zeros. For a
//      negative number the '-' becomes a zero as well, and then every digit d is
//      replaced by the character 92 - d ('0' -> ',', '1' -> '+', ... '9' -> '#'), so
//      that negative keys sort before positive ones, larger amounts first. A blank
//      field is zero and has zero's key. In N(5,1) 7 is "007.0" and -7 is ",,%.,"
//   D  DTOS(): "YYYYMMDD", eight blanks for a blank date
//   L  "T" or "F"; a blank field is false
#include "platform/db/DbfTable.h"

#include <QString>
#include <vector>

namespace platform::db {

class KeyExpr
{
public:
    // Throws ERROR EG_ARG when a name is no field of the table or names a memo field.
    KeyExpr(const QString &text, const DbfTable &table);

    const QString &text() const { return text_; }
    int length() const { return length_; }
    int decimals() const { return decimals_; }
    // 'N', 'D' or 'L' for a key of one field of that type; 'C' otherwise.
    char type() const { return type_; }
    QByteArray evaluate(const DbfTable &table, const QByteArray &record) const;
    // Whether the record's key begins with the bytes: evaluate(...).startsWith(prefix),
    // without making the key of a character index.
    bool keyStartsWith(const DbfTable &table, const QByteArray &record, const QByteArray &prefix) const;

    // The key bytes a seek value stands for, converted as the key's own values are: a
    // number, date or logical in the encoding of its key type (in a character key a
    // number is right-aligned as a field stores it, a date is YYYYMMDD); text in
    // Windows-1252, where a shorter text is a partial key.
    QByteArray seekKey(const Value &value) const;

private:
    QString text_;
    std::vector<int> fields_;
    int length_ = 0;
    int decimals_ = 0;
    char type_ = 'C';
};

} // namespace platform::db
