#include "objects/FontSpec.h"

#include "platform/units/Units.h"

#include <QColorDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>

namespace objects {

namespace fontspec {

namespace {

// The family the font dialog can show for a face. The dialog lists only real families;
// a face that fontconfig maps to another family ("Arial" to "Liberation Sans") is shown
// as the family it is drawn in, so the dialog does not fall back to some unrelated one.
QString shownFamily(const QFont &font)
{
    const QString family = font.family();
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return family;
    return QFontInfo(font).family();
}

std::optional<FontChoice> runDialogs(const FontChoice &start, QWidget *owner)
{
    // Qt's own dialog on every platform, so what it showed can be told from what the
    // user chose.
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (!start.face.isEmpty()) {
        QFont initial(start.face);
        initial.setPointSizeF(std::max(1, start.pointTenths) / 10.0);
        initial.setWeight(QFont::Weight(std::clamp(start.weight, 1, 1000)));
        initial.setItalic(start.italic != 0);
        initial.setUnderline(start.underline != 0);
        initial.setFamily(shownFamily(initial));
        dialog.setCurrentFont(initial);
    }
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();

    FontChoice choice;
    choice.face = chosen.family();
    choice.pointTenths = int(chosen.pointSizeF() * 10);
    choice.weight = chosen.weight();
    choice.italic = chosen.italic() ? '1' : 0;
    choice.underline = chosen.underline() ? '1' : 0;
    if (!start.face.isEmpty()) {
        // What the user left alone stays as the stored font had it: the face under its
        // own name, the exact weight, the flag characters and the size.
        if (chosen.family() == shown.family())
            choice.face = start.face;
        if (chosen.weight() == shown.weight() && chosen.italic() == shown.italic()) {
            choice.weight = start.weight;
            choice.italic = start.italic;
        }
        if (chosen.underline() == shown.underline())
            choice.underline = start.underline;
        if (chosen.pointSizeF() == shown.pointSizeF())
            choice.pointTenths = start.pointTenths;
    }
    choice.colour = chooseColour(start.colour, owner).value_or(start.colour);
    return choice;
}

} // namespace

platform::Hook<FontDialogHandler> &fontDialogHook()
{
    static platform::Hook<FontDialogHandler> hook;
    return hook;
}

} // namespace fontspec

platform::Hook<ColourDialogHandler> &colourDialogHook()
{
    static platform::Hook<ColourDialogHandler> hook;
    return hook;
}

std::optional<QColor> chooseColour(const QColor &start, QWidget *owner)
{
    if (const ColourDialogHandler &handler = colourDialogHook().get())
        return handler(start, owner);
    const QColor colour = QColorDialog::getColor(start, owner);
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

QString FONTSELECT(const QString &spec, QWidget *owner, int escapement)
{
    // The card's logical units are card pixels, whatever the screen.
    fontspec::FontChoice start = card::fontspec::startingChoice(spec, platform::units::CardPixels::kPerInch, escapement);
    // The dialog shows the stored font's own point size: the unmarked form's height
    // (-13 for 10 points) is 9.75 points in card pixels, which would come back as 9.
    const int points = card::fontspec::pointSize(spec);
    if (!start.face.isEmpty() && points > 0)
        start.pointTenths = points * 10;
    const fontspec::FontDialogHandler &handler = fontspec::fontDialogHook().get();
    const std::optional<fontspec::FontChoice> choice = handler ? handler(start, owner) : fontspec::runDialogs(start, owner);
    if (!choice)
        return spec;
    return card::fontspec::write(*choice);
}

} // namespace objects
