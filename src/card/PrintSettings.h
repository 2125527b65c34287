#pragma once
// The Print settings: 32 values copied from one formats.dbf record, which screen
// painting, the window caption and printing read by entry number. Each entry holds the
// field's value as the table delivers it: numbers as numbers, texts at their width. The
// card origins and the sheet and card sizes are inches, the horizontal and vertical
// adjustments 1/32-inch steps (inches() and steps() read them as such).
#include "platform/runtime/Value.h"
#include "platform/units/Units.h"

#include <QString>

#include <array>

namespace platform::db {
class DBSERVER;
}

namespace card {

class PrintSettings
{
public:
    static constexpr int kCount = 32;
    // Entry n comes from field kFieldNames[n - 1]: the ten card origins X1UP, Y1UP ..
    // X10UP, Y10UP, then FORI, FHIG, FWID, SUBH, SUBW, NSUB, SCAL, XDEV, YDEV, SDEV, FODE
    // and FSCL, a column the formats table does not declare.
    static const std::array<QString, kCount> kFieldNames;
    enum Entry { kOrientation = 21, kSheetHeight, kSheetWidth, kCardHeight, kCardWidth, kCards, kScale,
                 kAdjustX, kAdjustY, kAdjustScale, kDescription, kFscl };

    // Entry n, 1 to 32. Throws std::out_of_range for any other number.
    platform::Value &operator[](int entry) { return entries_.at(size_t(entry - 1)); }
    const platform::Value &operator[](int entry) const { return entries_.at(size_t(entry - 1)); }

    bool isEmpty() const;
    void clear();
    // Fills the entries from the format table's current record (the server stands on
    // it), each field by its name. A column the table lacks (FSCL in most tables) leaves
    // its entry empty.
    void fill(platform::db::DBSERVER &formats);

    // An entry that holds inches (1-20, 22-25) or 1/32-inch steps (28, 29); an empty
    // entry reads as 0.
    platform::units::Inches inches(int entry) const { return platform::units::Inches((*this)[entry].toNumber()); }
    platform::units::Steps32 steps(int entry) const { return platform::units::Steps32((*this)[entry].toNumber()); }

    // The format's description (FODE) without its padding, for captions.
    QString description() const { return entries_[kDescription - 1].toText().trimmed(); }

private:
    std::array<platform::Value, kCount> entries_;
};

} // namespace card
