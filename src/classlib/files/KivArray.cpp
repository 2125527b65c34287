/*
 * Wraps an array in a cursor that moves like a table's record pointer: positions count from 1, and
 * two flags record a step past either end. GET, PUT, REPLACE and DEL go through GOTO and then act
 * on the current element, so a position of 0 means wherever the cursor stands. The count is kept
 * apart from the array, which others may hold and change too, so access to the current element
 * checks both. Late-bound callers reach the same methods by name through send and assign.
 */
#include "classlib/files/KivArray.h"

#include "platform/runtime/Error.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace library {

using platform::Value;
using platform::ValueArray;

namespace {

// The runtime's generic code for a numeric overflow.
constexpr uint32_t GenNumericOverflow = 4;

// One setting for all objects of the program; atomic, so threads can read and switch it without a
// lock of their own.
std::atomic<bool> exactSetting{false};

// A late-bound unsigned argument: missing, NIL or not a number is 0; a negative number
// becomes a position no object can reach, so it is refused rather than taken as 0.
uint32_t unsignedArg(const ValueArray &args, size_t i)
{
    if (i >= args.size() || !args[i].isNumber())
        return 0;
    const double n = args[i].toNumber();
    // Written as a negated test so that a NaN, which fails every comparison, is refused along with
    // the negative numbers.
    if (!(n >= 0))
        return UINT32_MAX;
    return n >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(n);
}

Value arg(const ValueArray &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// Equality as the runtime's = compares: texts under the exact-comparison setting, arrays
// and objects only with themselves, values of different kinds never.
bool runtimeEquals(const Value &element, const Value &value, bool exact)
{
    if (element.type() != value.type())
        return false;
    switch (value.type()) {
    case Value::Type::Text:
        // Without the exact setting the element need only begin with the value sought: "ABC" is
        // found by "AB", but "AB" is not found by "ABC". An empty value matches any text.
        return exact ? element.toText() == value.toText() : element.toText().startsWith(value.toText());
    case Value::Type::Array: return element.sharedArray() == value.sharedArray();
    default: return element == value;
    }
}

// The place of each kind in a sorted array, from NIL first to objects last.
int typeRank(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Nil: return 0;
    case Value::Type::Logical: return 1;
    case Value::Type::Number: return 2;
    case Value::Type::Date: return 3;
    case Value::Type::Text: return 4;
    case Value::Type::Array: return 5;
    case Value::Type::Object: return 6;
    }
    return 7;
}

// Ascending order; values of different kinds are grouped by kind so the order is total.
bool sortsBefore(const Value &a, const Value &b)
{
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return ra < rb;
    switch (a.type()) {
    case Value::Type::Logical: return !a.toBool() && b.toBool();
    case Value::Type::Number: return a.toNumber() < b.toNumber();
    case Value::Type::Date: {
        const QDate da = a.toDate(), db = b.toDate();
        // Invalid dates sort before valid ones.
        if (da.isValid() != db.isValid())
            return !da.isValid();
        return da < db;
    }
    case Value::Type::Text: return a.toText() < b.toText();
    // NIL values, arrays and objects have no order within their kind. They count as equal, and the
    // stable sort leaves them in the order they had.
    default: return false;
    }
}

} // namespace

KIVARRAY::KIVARRAY(const Value &contents, QObject *parent) : QObject(parent)
{
    KIVARRAY::setCONTENTS(contents);
}

bool KIVARRAY::SETEXACT(bool on)
{
    // Answers the former setting, so a caller can switch it for a while and put it back.
    return exactSetting.exchange(on);
}

bool KIVARRAY::exactComparison()
{
    return exactSetting.load();
}

int KIVARRAY::arrayScan(const ValueArray &array, const Value &value, int64_t start)
{
    // Read once before the loop, so that one scan compares all its elements by the same rule even
    // if the setting is switched meanwhile.
    const bool exact = exactComparison();
    return arrayScan(array, [&](const Value &e) { return runtimeEquals(e, value, exact); }, start);
}

// Answers the position, counted from 1, of the first element that passes the test, or 0 for none.
// A start below 1 means 1; one beyond the end finds nothing.
int KIVARRAY::arrayScan(const ValueArray &array, const std::function<bool(const Value &)> &test, int64_t start)
{
    if (start < 1)
        start = 1;
    for (size_t i = size_t(start - 1); i < array.size(); ++i) {
        if (test(array[i]))
            return int(i + 1);
    }
    return 0;
}

// Callers ask before they change anything. The count comes in 64 bits so that adding 1 cannot wrap
// to 0 and pass. If the raised error returns here, false tells the caller to leave the object as
// it is.
bool KIVARRAY::roomFor(uint64_t newCount, const char *operation) const
{
    if (newCount <= MaxCount)
        return true;
    platform::ERROR e = platform::makeError(QStringLiteral("BASE"), GenNumericOverflow, QString::fromLatin1(operation),
                                            QStringLiteral("Numeric overflow"));
    platform::raiseError(e);
    return false;
}

void KIVARRAY::takeOver(std::shared_ptr<ValueArray> array)
{
    // A null or oversized array leaves the present contents and cursor untouched.
    if (!array || !roomFor(array->size(), "CONTENTS"))
        return;
    // The object holds the array it is given, not a copy of the elements: later changes through
    // this object show to everyone else who holds that array.
    contents_ = std::move(array);
    count_ = uint32_t(contents_->size());
    position_ = 1;
    end_ = false;
}

// Takes an array or the contents of another KIVARRAY, which the two objects then share; a value of
// another kind changes nothing.
void KIVARRAY::setCONTENTS(const Value &x)
{
    if (x.isArray()) {
        takeOver(x.sharedArray());
    } else if (auto *other = qobject_cast<KIVARRAY *>(x.toObject())) {
        const Value theirs = other->send(QStringLiteral("CONTENTS"));
        if (theirs.isArray())
            takeOver(theirs.sharedArray());
    }
}

Value KIVARRAY::FILLUSING(const Value &array)
{
    // Fetched before the takeover replaces it. With an argument that is not an array the answer is
    // still the present contents, which then stay.
    const Value previous = CONTENTS();
    if (array.isArray())
        takeOver(array.sharedArray());
    return previous;
}

bool KIVARRAY::CLEAR()
{
    // A new array rather than an emptied one, because others may still hold the old array and keep
    // its elements.
    contents_ = std::make_shared<ValueArray>();
    position_ = 0;
    count_ = 0;
    end_ = true;
    begin_ = true;
    return true;
}

bool KIVARRAY::ZAP()
{
    return CLEAR();
}

bool KIVARRAY::GOTOP()
{
    if (count_ > 0) {
        position_ = 1;
        end_ = false;
    }
    return position_ == 1;
}

bool KIVARRAY::GOBOTTOM()
{
    // In an empty object this gives position 0, and the answer is false.
    position_ = count_;
    end_ = false;
    return position_ > 0;
}

bool KIVARRAY::GOTO(uint32_t n)
{
    if (n > count_)
        return false;
    // Position 0 succeeds without moving the cursor. GET(0), PUT(0) and DEL(0) rely on this to
    // reach the current element. A position beyond the count fails and changes nothing.
    if (n > 0)
        position_ = n;
    end_ = false;
    return true;
}

void KIVARRAY::PASTTOP()
{
    // There is no phantom element before the first, unlike at the end: the cursor rests on 1 and
    // only the flag tells. In an array of three, a step of 1 from here lands on element 2.
    begin_ = true;
    position_ = 1;
}

void KIVARRAY::PASTBOTTOM()
{
    end_ = true;
    position_ = count_;
}

bool KIVARRAY::SKIP(const Value &rows)
{
    // A step that is not a number counts as 1, and fractions are cut toward zero, so 1.9 moves by
    // 1. The clamp keeps huge steps within what the 64-bit sum below can hold.
    const int64_t step = rows.isNumber() ? int64_t(std::trunc(std::clamp(rows.toNumber(), -1e12, 1e12))) : 1;
    // Past the end the cursor counts from the phantom element after the last one, as a
    // table's record pointer does, so one step back from there is the last element.
    const int64_t from = (end_ && count_ > 0 && position_ == count_) ? int64_t(count_) + 1 : int64_t(position_);
    // With three elements and the cursor past the end, from is 4: a step of -1 gives 3 and
    // succeeds, while a step of 0 gives 4 and stays past the end.
    const int64_t target = from + step;
    if (target <= 0) {
        PASTTOP();
    } else if (target > int64_t(count_)) {
        PASTBOTTOM();
    } else {
        position_ = uint32_t(target);
        begin_ = false;
        end_ = false;
    }
    return target >= 1 && target <= int64_t(count_);
}

bool KIVARRAY::SKIPNEXT()
{
    return SKIP(Value(1));
}

bool KIVARRAY::SKIPPREVIOUS()
{
    return SKIP(Value(-1));
}

void KIVARRAY::ADD(const Value &value)
{
    if (!roomFor(uint64_t(count_) + 1, "ADD"))
        return;
    contents_->push_back(value);
    ++count_;
    // The cursor stays where it was; only an object without a position gets one, on its first
    // element.
    if (position_ == 0)
        position_ = 1;
    begin_ = false;
    end_ = false;
}

void KIVARRAY::APPEND()
{
    ADD(Value());
}

// Inserts before the given position, or before the cursor if that is not a number. The cursor
// keeps its number, not its element: after an insertion at or before it, it stands on the element
// one place earlier in the old order.
void KIVARRAY::INS(const Value &value, const Value &position)
{
    if (!roomFor(uint64_t(count_) + 1, "INS"))
        return;
    const uint32_t remembered = position_;
    int64_t at = position.isNumber() ? int64_t(std::clamp(position.toNumber(), -1e12, 1e12)) : int64_t(position_);
    if (at < 1)
        at = 1;
    // Counted up before the limit is applied, so that the place just after the last element is
    // allowed. Position 10 in an array of three becomes 4 and appends.
    ++count_;
    if (at > int64_t(count_))
        at = count_;
    // Elements changed behind the object's back may have left the array shorter.
    ValueArray &a = *contents_;
    const size_t index = std::min(size_t(at - 1), a.size());
    a.insert(a.begin() + ptrdiff_t(index), value);
    position_ = remembered == 0 ? 1 : remembered;
}

void KIVARRAY::INSERT(const Value &value, const Value &position)
{
    INS(value, position);
}

Value KIVARRAY::CURRENT() const
{
    // The array's own size is tested besides the count, since another holder may have shortened
    // it.
    if (count_ == 0 || position_ < 1 || position_ > contents_->size())
        return {};
    return (*contents_)[position_ - 1];
}

Value KIVARRAY::setCURRENT(const Value &value)
{
    if (count_ == 0 || position_ < 1 || position_ > contents_->size())
        return {};
    Value previous = (*contents_)[position_ - 1];
    (*contents_)[position_ - 1] = value;
    return previous;
}

Value KIVARRAY::PUT(uint32_t n, const Value &value)
{
    // An index beyond the count is refused: writing the current element instead would
    // overwrite data the caller never named.
    if (!GOTO(n) || count_ == 0)
        return {};
    // Answers the new value and drops the old one; REPLACE is the call that answers what was there
    // before. Both leave the cursor on the element written.
    setCURRENT(value);
    return value;
}

Value KIVARRAY::SETAT(const Value &value, uint32_t n)
{
    return PUT(n, value);
}

Value KIVARRAY::REPLACE(const Value &value, const Value &position)
{
    // A missing position becomes 0 and so replaces the current element; a negative one is refused
    // by GOTO.
    if (!GOTO(unsignedArg({position}, 0)))
        return {};
    Value previous = CURRENT();
    setCURRENT(value);
    return previous;
}

Value KIVARRAY::GET(uint32_t n)
{
    if (!GOTO(n))
        return {};
    return CURRENT();
}

Value KIVARRAY::DELETECURRENT()
{
    if (count_ == 0)
        return {};
    Value previous = CURRENT();
    --count_;
    ValueArray &a = *contents_;
    if (position_ >= 1 && position_ <= a.size())
        a.erase(a.begin() + ptrdiff_t(position_ - 1));
    // Brings the array back to the count if it was changed from outside: surplus elements are
    // dropped, missing ones filled with default values.
    a.resize(count_);
    if (count_ == 0)
        PASTBOTTOM();
    // After the last element is deleted the cursor falls back to the new last one; otherwise its
    // number now names the element that followed.
    if (position_ > count_)
        position_ = count_;
    end_ = count_ == 0;
    return previous;
}

Value KIVARRAY::DEL(uint32_t n)
{
    const uint32_t remembered = position_;
    Value deleted;
    if (GOTO(n))
        deleted = DELETECURRENT();
    // GOTO moved the cursor, so its number is put back, limited to the new count. With the cursor
    // on 5 of 5, DEL(2) leaves it on 4, the same element as before; with the cursor on 3, it stays
    // 3 and names the former fourth.
    position_ = std::min(remembered, count_);
    return deleted;
}

Value KIVARRAY::DELETE(uint32_t n)
{
    return DEL(n);
}

int KIVARRAY::SEEK(const Value &value)
{
    return uint16_t(arrayScan(*contents_, value));
}

int KIVARRAY::SCAN(const Value &value, uint32_t start)
{
    return arrayScan(*contents_, value, start);
}

int KIVARRAY::SCANEXACT(const Value &value)
{
    // Compares whole texts whatever the program's setting says.
    return arrayScan(*contents_, [&](const Value &e) { return runtimeEquals(e, value, true); });
}

void KIVARRAY::SORT(const Value &start)
{
    ValueArray &a = *contents_;
    // Elements before the start stay in place: a start of 3 in an array of five sorts the last
    // three only. The cursor keeps its number, whatever element lands there.
    const int64_t from = start.isNumber() ? int64_t(std::clamp(start.toNumber(), 1.0, 1e12)) : 1;
    if (size_t(from - 1) >= a.size())
        return;
    std::stable_sort(a.begin() + ptrdiff_t(from - 1), a.end(), sortsBefore);
}

Value KIVARRAY::send(const QString &name, const ValueArray &args, bool *known)
{
    // Set first, so that each return below reports a known name. It lets the caller tell an
    // unknown name from a method that answers NIL.
    if (known)
        *known = true;
    const QString n = name.toUpper();
    const Value a0 = arg(args, 0);
    if (n == QLatin1String("ADD")) { ADD(a0); return {}; }
    if (n == QLatin1String("APPEND")) { APPEND(); return {}; }
    if (n == QLatin1String("CLEAR")) return CLEAR();
    if (n == QLatin1String("DEL")) return DEL(unsignedArg(args, 0));
    if (n == QLatin1String("DELETE")) return DELETE(unsignedArg(args, 0));
    if (n == QLatin1String("DELETECURRENT")) return DELETECURRENT();
    if (n == QLatin1String("FILLUSING")) return FILLUSING(a0);
    // Reading an item by name moves the cursor to it, as GET does.
    if (n == QLatin1String("GET") || n == QLatin1String("ITEM")) return GET(unsignedArg(args, 0));
    if (n == QLatin1String("GOBOTTOM")) return GOBOTTOM();
    if (n == QLatin1String("GOTO")) return GOTO(unsignedArg(args, 0));
    if (n == QLatin1String("GOTOP")) return GOTOP();
    if (n == QLatin1String("INS")) { INS(a0, arg(args, 1)); return {}; }
    if (n == QLatin1String("INSERT")) { INSERT(a0, arg(args, 1)); return {}; }
    if (n == QLatin1String("PASTBOTTOM")) { PASTBOTTOM(); return {}; }
    if (n == QLatin1String("PASTTOP")) { PASTTOP(); return {}; }
    // PUT takes the position first and the value second; REPLACE and SETAT take them the other way
    // round.
    if (n == QLatin1String("PUT")) return PUT(unsignedArg(args, 0), arg(args, 1));
    if (n == QLatin1String("REPLACE")) return REPLACE(a0, arg(args, 1));
    if (n == QLatin1String("SCAN")) return SCAN(a0, unsignedArg(args, 1));
    if (n == QLatin1String("SCANEXACT")) return SCANEXACT(a0);
    if (n == QLatin1String("SEEK")) return SEEK(a0);
    if (n == QLatin1String("SETAT")) return SETAT(a0, unsignedArg(args, 1));
    if (n == QLatin1String("SKIP")) return SKIP(a0);
    if (n == QLatin1String("SKIPNEXT")) return SKIPNEXT();
    if (n == QLatin1String("SKIPPREVIOUS")) return SKIPPREVIOUS();
    if (n == QLatin1String("SORT")) { SORT(a0); return {}; }
    if (n == QLatin1String("ZAP")) return ZAP();
    if (n == QLatin1String("BOF")) return BOF();
    if (n == QLatin1String("CONTENTS")) return CONTENTS();
    if (n == QLatin1String("CURRENT")) return CURRENT();
    if (n == QLatin1String("EMPTY")) return EMPTY();
    if (n == QLatin1String("EOF")) return EOF_();
    if (n == QLatin1String("LEN")) return qint64(LEN());
    if (n == QLatin1String("POS")) return qint64(POS());
    if (n == QLatin1String("SIZE")) return qint64(SIZE());
    if (known)
        *known = false;
    return {};
}

// Counterpart of send for assignments: the value comes first and an index, if there is one,
// second.
Value KIVARRAY::assign(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    const QString n = name.toUpper();
    if (n == QLatin1String("CONTENTS")) { setCONTENTS(arg(args, 0)); return {}; }
    if (n == QLatin1String("CURRENT")) return setCURRENT(arg(args, 0));
    // Without an index the position is 0, and the current element is written.
    if (n == QLatin1String("ITEM") || n == QLatin1String("ELEMENT"))
        return PUT(unsignedArg(args, 1), arg(args, 0));
    if (known)
        *known = false;
    return {};
}

} // namespace library
