#pragma once
// The font dialog over a Font specification (whose columns card/FontSpec.h reads and
// writes): the rotatable text fields and the prayers let the user choose a font and
// colour through it.
#include "card/FontSpec.h"
#include "platform/runtime/Hook.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace objects {

namespace fontspec {

using card::fontspec::FontChoice;

// The font dialog: gets the starting choice, returns the confirmed one or nothing on
// Cancel. The default shows QFontDialog and then the colour dialog (Cancel there keeps
// the starting colour); tests answer it instead. What the user left alone in the font
// dialog comes back as the starting choice had it, so accepting it unchanged changes
// nothing: a face the dialog can only show under the family it resolves to ("Arial"
// as "Liberation Sans") keeps its own name.
using FontDialogHandler = std::function<std::optional<FontChoice>(const FontChoice &start, QWidget *owner)>;
platform::Hook<FontDialogHandler> &fontDialogHook();

} // namespace fontspec

// The colour dialog of the font choices: the starting colour in, the confirmed colour
// out, nothing on Cancel. The default is QColorDialog; tests answer it instead.
using ColourDialogHandler = std::function<std::optional<QColor>(const QColor &start, QWidget *owner)>;
platform::Hook<ColourDialogHandler> &colourDialogHook();
std::optional<QColor> chooseColour(const QColor &start, QWidget *owner);

// Lets the user choose a font and colour; returns the choice in the marked form, or the
// given specification unchanged when the user cancels.
QString FONTSELECT(const QString &spec, QWidget *owner, int escapement = 0);

} // namespace objects
