#pragma once
// The Installed font list: the one process-wide, sorted list of installed font families
// that every font picker offers (the shell's face box, the font dialog), each name padded
// with blanks to 40 characters; and the font sizes those pickers list and accept.
#include <QString>
#include <QStringList>

#include <optional>

namespace objects {

// Rebuilds the list from scratch: the families of the Latin writing system, then those
// of the symbol fonts, each family once (whatever its letter case, its foundries, and
// whether it has both), padded to 40 characters, sorted by their upper-cased names. A family whose name is longer than 40
// characters is left out: a font specification could not store it. Returns false, and
// leaves the list as it was, when there is no screen to ask (no GUI application).
bool _FILLAFONTS();

// The list _FILLAFONTS makes of the families the font database reports for the Latin
// writing system and for the symbol fonts (Qt's names, "Family [foundry]" where one
// name has several foundries).
QStringList fontListOf(const QStringList &latin, const QStringList &symbol);

// The list as the last successful _FILLAFONTS left it; empty before the first call.
const QStringList &installedFontList();

// The width of an entry.
constexpr int kFontNameWidth = 40;

// Sorts face names the way the list is sorted (upper-cased, stable).
void sortFontNames(QStringList &names);

// The entry of the list for a face name typed in any letter case, trimmed; nothing when
// the list holds no such family.
std::optional<QString> listedFontName(const QString &face);

// The sizes the pickers list, in their order: 5 to 18, then 20 to 72 in growing steps.
const QStringList &fontSizeList();

// A size typed or chosen in a size box: a whole number of points from 1 to 1638 (the
// largest whose height in twips still fits a 16-bit field); anything else is refused.
std::optional<int> parseFontSize(const QString &text);

// What a picker tells the user when it refuses a face that is not in the list, or a
// size the size rule does not take; typed is what the user typed.
QString unknownFaceText(const QString &typed);
QString badSizeText(const QString &typed);

} // namespace objects
