#pragma once
// Laying out a dialog in dialog units, as its controls were designed: places and sizes
// follow the dialog's font, so a dialog grows with a larger font and its texts still fit.
#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace platform {

// A rectangle in dialog units of the dialog's font, in pixels: a horizontal unit is a
// quarter of the font's average letter width, a vertical one an eighth of its height.
QRect dialogUnits(const QWidget &dialog, int x, int y, int width, int height);
// A push button of a dialog at that place; Enter presses it while it has the focus.
QPushButton *dialogButton(QWidget *owner, const QString &text, const QRect &where);
// The last step of laying out a dialog: every label and button at least as large as its
// text, the dialog (fixed in size) large enough to hold them all.
void fitToText(QWidget &dialog);

} // namespace platform
