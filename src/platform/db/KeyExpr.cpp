#include "platform/db/KeyExpr.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::db {

namespace {

QByteArray numberKey(double value, int length, int decimals)
{
    QByteArray text = std::isfinite(value) ? QByteArray::number(value, 'f', decimals) : QByteArray();
    bool negative = std::isfinite(value) ? text.startsWith('-') : value < 0;
    if (negative && text.count('0') + text.count('.') + 1 == text.size()) {
        text.remove(0, 1); // a negative that rounds to zero is zero, as a field stores it
        negative = false;
    }
    // No field of the key's width holds a number this large. Its key sorts past every
    // number key on its side (they start with '#'..',' or '0'..'9') and equals none.
    if (text.isEmpty() || text.size() > length)
        return QByteArray(length, negative ? ' ' : ':');
    QByteArray key = QByteArray(length - text.size(), '0') + text;
    if (negative) {
        key[key.indexOf('-')] = '0';
        for (char &c : key) {
            if (c >= '0' && c <= '9')
                c = char(92 - c);
        }
    }
    return key;
}

QByteArray dateKey(QDate date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
}

QByteArray logicalKey(bool value) { return value ? QByteArrayLiteral("T") : QByteArrayLiteral("F"); }

} // namespace

KeyExpr::KeyExpr(const QString &text, const DbfTable &table) : text_(text.trimmed())
{
    const QStringList parts = text_.split(QLatin1Char('+'));
    for (QString part : parts) {
        part = part.trimmed();
        const int arrow = part.indexOf(QLatin1String("->"));
        if (arrow >= 0)
            part = part.mid(arrow + 2).trimmed();
        const int field = table.fieldIndex(part);
        if (part.isEmpty() || field < 0 || table.fields()[size_t(field)].type == 'M')
            throw makeError(QStringLiteral("DBFNTX"), EG_ARG, QStringLiteral("INDEX KEY"),
                            QStringLiteral("Index key \"%1\" names no field of the table that can be indexed").arg(text),
                            table.path());
        fields_.push_back(field);
        length_ += table.fields()[size_t(field)].len;
    }
    const FieldDef &first = table.fields()[size_t(fields_.front())];
    if (fields_.size() == 1 && first.type != 'C')
        type_ = first.type;
    if (type_ == 'N')
        decimals_ = first.dec;
    if (length_ > 250)
        throw makeError(QStringLiteral("DBFNTX"), EG_LIMIT, QStringLiteral("INDEX KEY"),
                        QStringLiteral("Index key \"%1\" is longer than 250 characters").arg(text), table.path());
}

QByteArray KeyExpr::evaluate(const DbfTable &table, const QByteArray &record) const
{
    switch (type_) {
    case 'N': return numberKey(table.getField(record, fields_.front()).toNumber(), length_, decimals_);
    case 'D': return dateKey(table.getField(record, fields_.front()).toDate());
    case 'L': return logicalKey(table.getField(record, fields_.front()).toBool());
    default: break;
    }
    QByteArray key;
    key.reserve(length_);
    for (int f : fields_)
        key += table.rawField(record, f);
    return key;
}

bool KeyExpr::keyStartsWith(const DbfTable &table, const QByteArray &record, const QByteArray &prefix) const
{
    if (type_ != 'C' || record.size() != table.recordLength())
        return evaluate(table, record).startsWith(prefix);
    if (prefix.size() > length_)
        return false;
    qsizetype at = 0;
    for (int f : fields_) {
        if (at >= prefix.size())
            break;
        const FieldDef &def = table.fields()[size_t(f)];
        const qsizetype n = std::min<qsizetype>(def.len, prefix.size() - at);
        if (std::memcmp(record.constData() + def.offset, prefix.constData() + at, size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

QByteArray KeyExpr::seekKey(const Value &value) const
{
    QByteArray key;
    switch (value.type()) {
    case Value::Type::Text: key = toCp1252(value.toText()); break;
    case Value::Type::Date: key = dateKey(value.toDate()); break;
    case Value::Type::Number:
        if (type_ == 'N') {
            key = numberKey(value.toNumber(), length_, decimals_);
        } else {
            key = QByteArray::number(value.toNumber(), 'f', decimals_);
            if (key.size() < length_)
                key = QByteArray(length_ - key.size(), ' ') + key;
        }
        break;
    case Value::Type::Logical: key = logicalKey(value.toBool()); break;
    default: break;
    }
    if (key.size() > length_)
        key.truncate(length_);
    return key;
}

} // namespace platform::db
