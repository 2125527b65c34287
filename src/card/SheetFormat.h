#pragma once
// The facts of a sheet format in one place. Some are the program's own knowledge of a
// format identifier (how many cards the print dialog offers, the fold of the four-up
// card, how the reverse side is printed, which forms the print dialog offers, which
// sheet command opens it); the rest come from the format's record in formats.dbf, as
// the Print settings hold it (orientation, sheet size, card positions).
#include "card/PrintSettings.h"

#include <QString>

namespace card {

// The sheets the shell's sheet commands open, each on a format of its own.
enum class Sheet { None, FourUp, SixUp, EightUp };

class SheetFormat
{
public:
    // The format with that identifier; compared trimmed, as the format table finds it.
    // An identifier the program does not know has eight cards a sheet and no fold, and
    // is turned but not shifted on the reverse side.
    static SheetFormat of(const QString &formatId);
    // The same, with the sheet's orientation, size and positions from its format record.
    static SheetFormat of(const QString &formatId, const PrintSettings &record);
    // The format a sheet command opens; Sheet::None gives an empty identifier.
    static SheetFormat forSheet(Sheet sheet);
    // The format of an open key outside the card family.
    static QString defaultId() { return QStringLiteral("PC01"); }
    // Prayer-card formats begin with "PC"; the rest (greeting, memorial formats) do not.
    static bool inCardFamily(const QString &formatId) { return formatId.startsWith(QLatin1String("PC")); }

    QString id() const { return id_; }
    Sheet sheet() const;
    // The Editor open key of a sheet command: the identifier followed by digit 0 (no
    // recent selection).
    QString openKey() const { return id_ + QLatin1Char('0'); }

    // Cards on one sheet, as the print dialog offers them and counts sheets by.
    int cardsPerSheet() const;
    // The sheets needed for that many cards (none for none).
    int sheetsFor(int cards) const;
    // A card folded down its middle, which the editor marks with a fold guide.
    bool folded() const;
    // Printed on the reverse side, the cards are turned by half a turn (the backs of
    // the eight-up cards are laid out as they must come out, so are not).
    bool turnedOnReverse() const;
    // Printed on the reverse side, the cards lie one inch off their front positions.
    bool shiftedOnReverse() const;
    // The eight-up sheets also come as the 8 1/2 x 10 block without tab.
    bool offersTenInchSheet() const;
    // The six-up sheet is printed on 8 1/2 x 11 only, front side.
    bool letterFrontOnly() const;

    // From the format record; without one, a portrait sheet of no size and one position.
    bool landscape() const { return landscape_; }
    double sheetWidth() const { return sheetWidth_; }
    double sheetHeight() const { return sheetHeight_; }
    // The card positions the printer job fills on one sheet: the record's count, 1 when
    // it is outside 1 to 10 (the positions the record has room for).
    int positions() const { return positions_; }

private:
    QString id_;
    bool landscape_ = false;
    double sheetWidth_ = 0;
    double sheetHeight_ = 0;
    int positions_ = 1;
};

} // namespace card
