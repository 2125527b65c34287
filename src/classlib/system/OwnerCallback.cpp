#include "classlib/system/OwnerCallback.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QVariant>

namespace library {

namespace {

int callbackIndex(const QObject *owner, const char *name, const QObject *arg)
{
    if (!owner || !name || !arg)
        return -1;
    const QMetaObject *mo = owner->metaObject();
    const QByteArray wanted(name);
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal || m.methodType() == QMetaMethod::Constructor)
            continue;
        if (m.parameterCount() != 1 || m.name() != wanted)
            continue;
        const QMetaType param = m.parameterMetaType(0);
        if (!(param.flags() & QMetaType::PointerToQObject))
            continue;
        const QMetaObject *paramClass = param.metaObject();
        if (!paramClass || arg->metaObject()->inherits(paramClass))
            return i;
    }
    return -1;
}

} // namespace

bool hasOwnerCallback(const QObject *owner, const char *name, const QObject *arg)
{
    return callbackIndex(owner, name, arg) >= 0;
}

std::optional<platform::Value> callOwner(QObject *owner, const char *name, QObject *arg)
{
    const int index = callbackIndex(owner, name, arg);
    if (index < 0)
        return std::nullopt;
    const QMetaMethod m = owner->metaObject()->method(index);
    const QByteArray paramType = m.parameterTypes().value(0);
    QObject *passed = arg;
    const QGenericArgument argument(paramType.constData(), &passed);
    if (m.returnMetaType().id() == QMetaType::Void) {
        m.invoke(owner, Qt::DirectConnection, argument);
        return platform::Value();
    }
    QVariant answer{m.returnMetaType()};
    if (!m.invoke(owner, Qt::DirectConnection, QGenericReturnArgument(m.typeName(), answer.data()), argument))
        return platform::Value();
    if (answer.metaType() == QMetaType::fromType<bool>())
        return platform::Value(answer.toBool());
    if (answer.metaType() == QMetaType::fromType<platform::Value>())
        return answer.value<platform::Value>();
    return platform::Value();
}

} // namespace library
