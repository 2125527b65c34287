#pragma once
// The dynamic value that field access and the few truly dynamic corners of the
// program pass around: nil, logical, number, text, date, array or object.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

namespace platform {

class Value;
using ValueArray = std::vector<Value>;

class Value
{
public:
    enum class Type { Nil, Logical, Number, Text, Date, Array, Object };

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int n) : v_(double(n)) {}
    Value(qint64 n) : v_(double(n)) {}
    Value(double n) : v_(n) {}
    Value(const QString &s) : v_(s) {}
    Value(const char *s) : v_(QString::fromUtf8(s)) {}
    Value(QDate d) : v_(d) {}
    Value(ValueArray a) : v_(std::make_shared<ValueArray>(std::move(a))) {}
    // Holds the given array itself, so changes through one holder show in the other.
    explicit Value(std::shared_ptr<ValueArray> a) : v_(a ? std::move(a) : std::make_shared<ValueArray>()) {}
    Value(QObject *o) : v_(QPointer<QObject>(o)) {}

    Type type() const { return Type(v_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isLogical() const { return type() == Type::Logical; }
    bool isNumber() const { return type() == Type::Number; }
    bool isText() const { return type() == Type::Text; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Accessors answer the empty value of their kind when the value is of another kind.
    bool toBool() const { return isLogical() ? std::get<bool>(v_) : false; }
    double toNumber() const { return isNumber() ? std::get<double>(v_) : 0.0; }
    QString toText() const { return isText() ? std::get<QString>(v_) : QString(); }
    QDate toDate() const { return isDate() ? std::get<QDate>(v_) : QDate(); }
    const ValueArray &toArray() const;
    // The live array this value holds (shared, not copied), or null for another kind.
    std::shared_ptr<ValueArray> sharedArray() const;
    QObject *toObject() const { return isObject() ? std::get<QPointer<QObject>>(v_).data() : nullptr; }

    // Value as the runtime shows it in messages and logs.
    QString asString() const;
    // One-letter type code as dBASE tools name field types (C, N, L, D, A, O, U).
    QChar typeLetter() const;

    bool operator==(const Value &o) const;

private:
    std::variant<std::monostate, bool, double, QString, QDate, std::shared_ptr<ValueArray>, QPointer<QObject>> v_;
};

} // namespace platform
