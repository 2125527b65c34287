/*
 * Builds a fixed table of column names once and uses it to copy a format record into numbered
 * entries. Entry numbers run from 1 while the arrays run from 0, so the code subtracts 1 at each
 * access.
 */
#include "card/PrintSettings.h"

#include "platform/db/DbServer.h"

#include <algorithm>

namespace card {

namespace {

std::array<QString, PrintSettings::kCount> fieldNames()
{
    std::array<QString, PrintSettings::kCount> names;
    // For k = 3, X3UP lands at index 4 and Y3UP at index 5, which are entries 5 and 6.
    for (int k = 1; k <= 10; ++k) {
        names[size_t(2 * k - 2)] = QStringLiteral("X%1UP").arg(k);
        names[size_t(2 * k - 1)] = QStringLiteral("Y%1UP").arg(k);
    }
    // These follow the twenty origins, so FORI at index 20 is entry 21, kOrientation. The order
    // must match the Entry enum.
    const char *rest[] = {"FORI", "FHIG", "FWID", "SUBH", "SUBW", "NSUB", "SCAL", "XDEV", "YDEV", "SDEV", "FODE", "FSCL"};
    for (size_t i = 0; i < std::size(rest); ++i)
        names[20 + i] = QString::fromLatin1(rest[i]);
    return names;
}

} // namespace

const std::array<QString, PrintSettings::kCount> PrintSettings::kFieldNames = fieldNames();

bool PrintSettings::isEmpty() const
{
    return std::all_of(entries_.begin(), entries_.end(), [](const platform::Value &v) { return v.isNil(); });
}

void PrintSettings::clear() { entries_.fill(platform::Value()); }

void PrintSettings::fill(platform::db::DBSERVER &formats)
{
    for (int n = 1; n <= kCount; ++n) {
        const QString &name = kFieldNames[size_t(n - 1)];
        entries_[size_t(n - 1)] = formats.FIELDPOS(name) ? formats.FIELDGET(name) : platform::Value();
    }
}

} // namespace card
