/*
 * Makes a child widget that starts hidden, and sends its events through DISPATCH, which returns 0
 * for handled and 1 for not.
 */
#include "library/HiddenControl.h"

#include <QEvent>

namespace library {

HiddenControl::HiddenControl(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : QWidget(owner), owner_(owner), id_(id), style_(style)
{
    setGeometry(QRect(origin, size));
    hide();
}

int HiddenControl::DISPATCH(QEvent *event) { return QWidget::event(event) ? 0 : 1; }

bool HiddenControl::event(QEvent *event) { return DISPATCH(event) == 0; }

} // namespace library
