#pragma once
// The font dialog over a Font specification (whose columns card/FontSpec.h reads and
// writes): the rotatable text fields and the prayers let the user choose a font and
// colour through it.
#include "card/FontSpec.h"
#include "platform/runtime/Hook.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace objects {

namespace fontspec {

using card::fontspec::FontChoice;

// The font dialog: gets the starting choice, returns the confirmed one or nothing on
// Cancel. The default shows QFontDialog and then QColorDialog (Cancel there keeps the
// starting colour); tests answer it instead.
using FontDialogHandler = std::function<std::optional<FontChoice>(const FontChoice &start, QWidget *owner)>;
platform::Hook<FontDialogHandler> &fontDialogHook();

} // namespace fontspec

// Lets the user choose a font and colour; returns the choice in the marked form, or the
// given specification unchanged when the user cancels.
QString FONTSELECT(const QString &spec, QWidget *owner, int escapement = 0);

} // namespace objects
