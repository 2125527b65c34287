/*
 * Answers questions about a sheet format from its identifier, adding orientation, size and
 * position count when a format record is given. The identifier is trimmed once, in of(), and the
 * other methods rely on that for their plain comparisons.
 */
#include "card/SheetFormat.h"

namespace card {

namespace {

const QString kEightUp = QStringLiteral("PC01");
const QString kEightUpBacks = QStringLiteral("PC02");
const QString kFourUpFolded = QStringLiteral("PC03");
const QString kSixUp = QStringLiteral("PC04");

} // namespace

SheetFormat SheetFormat::of(const QString &formatId)
{
    SheetFormat f;
    f.id_ = formatId.trimmed();
    return f;
}

SheetFormat SheetFormat::of(const QString &formatId, const PrintSettings &record)
{
    SheetFormat f = of(formatId);
    // Anything but a lone L, an empty entry included, means portrait.
    f.landscape_ = record[PrintSettings::kOrientation].toText().trimmed() == QLatin1String("L");
    f.sheetWidth_ = record[PrintSettings::kSheetWidth].toNumber();
    f.sheetHeight_ = record[PrintSettings::kSheetHeight].toNumber();
    // The fraction is dropped before the range test: 8.9 gives 8, while 0 or 11 gives 1.
    const int n = int(record[PrintSettings::kCards].toNumber());
    f.positions_ = n < 1 || n > 10 ? 1 : n;
    return f;
}

SheetFormat SheetFormat::forSheet(Sheet sheet)
{
    switch (sheet) {
    case Sheet::FourUp: return of(kFourUpFolded);
    case Sheet::SixUp: return of(kSixUp);
    case Sheet::EightUp: return of(kEightUp);
    case Sheet::None: break;
    }
    return {};
}

Sheet SheetFormat::sheet() const
{
    if (id_ == kFourUpFolded)
        return Sheet::FourUp;
    if (id_ == kSixUp)
        return Sheet::SixUp;
    // The backs of the eight-up cards are opened from their own layouts, never by a
    // sheet command.
    if (id_ == kEightUp)
        return Sheet::EightUp;
    return Sheet::None;
}

int SheetFormat::cardsPerSheet() const
{
    if (id_ == kSixUp)
        return 6;
    // The eight-up fronts, their backs and unknown identifiers share the answer 8.
    return id_ == kFourUpFolded ? 4 : 8;
}

int SheetFormat::sheetsFor(int cards) const
{
    const int perSheet = cardsPerSheet();
    // Rounds up: 9 cards at 8 a sheet give (9 + 7) / 8 = 2 sheets, and 8 cards give 15 / 8 = 1.
    return cards <= 0 ? 0 : (cards + perSheet - 1) / perSheet;
}

bool SheetFormat::folded() const { return id_ == kFourUpFolded; }

bool SheetFormat::turnedOnReverse() const { return id_ != kEightUpBacks; }

bool SheetFormat::shiftedOnReverse() const { return id_ == kEightUp || id_ == kFourUpFolded; }

bool SheetFormat::offersTenInchSheet() const { return id_ == kEightUp || id_ == kEightUpBacks; }

bool SheetFormat::letterFrontOnly() const { return id_ == kSixUp; }

} // namespace card
