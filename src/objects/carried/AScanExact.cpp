#include "objects/carried/AScanExact.h"

namespace objects {

using platform::Value;

namespace {

bool sameElement(const Value &element, const Value &value)
{
    if (element.type() != value.type())
        return false;
    if (element.isArray()) // the very same array, not one with equal contents
        return &element.toArray() == &value.toArray();
    return element == value;
}

int scan(const Value &target, const std::function<bool(const Value &)> &matches, std::optional<int> start,
         std::optional<int> count)
{
    if (!target.isArray() || target.toArray().empty())
        return 0;
    const auto &elements = target.toArray();
    const int n = int(elements.size());
    const int wanted = count.value_or(n);
    if (!start && wanted < 0) {
        for (int i = n, seen = 0; i >= 1 && seen < -wanted; --i, ++seen)
            if (matches(elements[size_t(i - 1)]))
                return i;
        return 0;
    }
    const int first = start.value_or(1);
    if (first > n || first < 1)
        return 0;
    for (int i = first, seen = 0; i <= n && seen < wanted; ++i, ++seen)
        if (matches(elements[size_t(i - 1)]))
            return i;
    return 0;
}

} // namespace

int ASCANEXACT(const Value &target, const Value &value, std::optional<int> start, std::optional<int> count)
{
    return scan(target, [&](const Value &element) { return sameElement(element, value); }, start, count);
}

int ASCANEXACT(const Value &target, const std::function<bool(const Value &)> &block, std::optional<int> start,
               std::optional<int> count)
{
    return scan(target, [&](const Value &element) { return block && block(element); }, start, count);
}

} // namespace objects
