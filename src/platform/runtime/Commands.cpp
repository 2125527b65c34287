#include "platform/runtime/Commands.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

namespace platform {

namespace {

int commandIndex(const QObject *target, const QString &name)
{
    if (!target || name.isEmpty())
        return -1;
    const QByteArray signature = QMetaObject::normalizedSignature((name.toLatin1() + "()").constData());
    const int index = target->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        return -1;
    // Signals are no commands: only what the class offers to be called.
    const QMetaMethod m = target->metaObject()->method(index);
    return m.methodType() == QMetaMethod::Signal ? -1 : index;
}

} // namespace

bool hasCommand(const QObject *target, const QString &name) { return commandIndex(target, name) >= 0; }

bool runCommand(QObject *target, const QString &name)
{
    const int index = commandIndex(target, name);
    if (index < 0)
        return false;
    return target->metaObject()->method(index).invoke(target, Qt::DirectConnection);
}

} // namespace platform
