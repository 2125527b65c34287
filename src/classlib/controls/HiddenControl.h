#pragma once
// A control of a window that is never seen: it exists for the events that reach its
// window (ticks, device messages) and hands every one of them to DISPATCH.
#include "classlib/controls/KivCustomTextCntrl.h"

namespace library {

class HiddenControl : public CUSTOMCONTROL
{
    Q_OBJECT
public:
    // Created on its owner at an origin with a size, as every control is, then hidden.
    HiddenControl(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);

    // Every event of the control's window. Answers 0 when the event was recognised, as a
    // window procedure answers a message it handled, else 1.
    virtual int DISPATCH(QEvent *event);

protected:
    bool event(QEvent *event) override;
};

} // namespace library
