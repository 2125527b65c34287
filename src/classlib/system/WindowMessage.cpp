#include "classlib/system/WindowMessage.h"

namespace library {

QEvent::Type WindowMessage::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace library
