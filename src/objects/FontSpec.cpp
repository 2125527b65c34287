#include "objects/FontSpec.h"

#include "platform/units/Units.h"

#include <QColorDialog>
#include <QFont>
#include <QFontDialog>

#include <algorithm>

namespace objects {

namespace fontspec {

namespace {

std::optional<FontChoice> runDialogs(const FontChoice &start, QWidget *owner)
{
    QFont initial;
    if (!start.face.isEmpty()) {
        initial = QFont(start.face);
        initial.setPointSizeF(std::max(1, start.pointTenths) / 10.0);
        initial.setWeight(QFont::Weight(std::clamp(start.weight, 1, 1000)));
        initial.setItalic(start.italic != 0);
        initial.setUnderline(start.underline != 0);
    }
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, owner);
    if (!ok)
        return std::nullopt;
    FontChoice choice;
    choice.face = chosen.family();
    choice.pointTenths = int(chosen.pointSizeF() * 10);
    choice.weight = chosen.weight();
    choice.italic = chosen.italic() ? '1' : 0;
    choice.underline = chosen.underline() ? '1' : 0;
    const QColor colour = QColorDialog::getColor(start.colour, owner);
    choice.colour = colour.isValid() ? colour : start.colour;
    return choice;
}

} // namespace

platform::Hook<FontDialogHandler> &fontDialogHook()
{
    static platform::Hook<FontDialogHandler> hook;
    return hook;
}

} // namespace fontspec

QString FONTSELECT(const QString &spec, QWidget *owner, int escapement)
{
    // The card's logical units are card pixels, whatever the screen.
    const fontspec::FontChoice start = card::fontspec::startingChoice(spec, platform::units::CardPixels::kPerInch, escapement);
    const fontspec::FontDialogHandler &handler = fontspec::fontDialogHook().get();
    const std::optional<fontspec::FontChoice> choice = handler ? handler(start, owner) : fontspec::runDialogs(start, owner);
    if (!choice)
        return spec;
    return card::fontspec::write(*choice);
}

} // namespace objects
