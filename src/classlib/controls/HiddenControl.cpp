/*
 * Routes events through DISPATCH, whose 0 for handled event() turns back into Qt's true.
 */
#include "classlib/controls/HiddenControl.h"

#include <QEvent>

namespace library {

HiddenControl::HiddenControl(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : CUSTOMCONTROL(owner, id, origin, size, style)
{
    hide();
}

// The qualified base call avoids endless recursion through event().
int HiddenControl::DISPATCH(QEvent *event) { return CUSTOMCONTROL::event(event) ? 0 : 1; }

bool HiddenControl::event(QEvent *event) { return DISPATCH(event) == 0; }

} // namespace library
