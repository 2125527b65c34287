#include "platform/runtime/Value.h"

namespace platform {

const ValueArray &Value::toArray() const
{
    static const ValueArray empty;
    if (!isArray())
        return empty;
    return *std::get<std::shared_ptr<ValueArray>>(v_);
}

std::shared_ptr<ValueArray> Value::sharedArray() const
{
    if (!isArray())
        return nullptr;
    return std::get<std::shared_ptr<ValueArray>>(v_);
}

QString Value::asString() const
{
    switch (type()) {
    case Type::Nil: return QStringLiteral("NIL");
    case Type::Logical: return toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case Type::Number: {
        const double n = toNumber();
        if (n == double(qint64(n)))
            return QString::number(qint64(n));
        return QString::number(n, 'f', 2);
    }
    case Type::Text: return toText();
    case Type::Date: return toDate().isValid() ? toDate().toString(QStringLiteral("MM/dd/yyyy")) : QStringLiteral("  /  /    ");
    case Type::Array: return QStringLiteral("{[%1]}").arg(toArray().size());
    case Type::Object: return QStringLiteral("{[Object]}");
    }
    return {};
}

QChar Value::typeLetter() const
{
    switch (type()) {
    case Type::Nil: return QLatin1Char('U');
    case Type::Logical: return QLatin1Char('L');
    case Type::Number: return QLatin1Char('N');
    case Type::Text: return QLatin1Char('C');
    case Type::Date: return QLatin1Char('D');
    case Type::Array: return QLatin1Char('A');
    case Type::Object: return QLatin1Char('O');
    }
    return QLatin1Char('U');
}

bool Value::operator==(const Value &o) const
{
    if (type() != o.type())
        return false;
    switch (type()) {
    case Type::Nil: return true;
    case Type::Logical: return toBool() == o.toBool();
    case Type::Number: return toNumber() == o.toNumber();
    case Type::Text: return toText() == o.toText();
    case Type::Date: return toDate() == o.toDate();
    case Type::Array: return toArray() == o.toArray();
    case Type::Object: return toObject() == o.toObject();
    }
    return false;
}

} // namespace platform
