/*
 * Maps upper-cased names to factories, so a command can create an object knowing only the name of
 * its class; registering, testing and creating fold the name alike, and a failed lookup adds no
 * entry.
 */
#include "shell/ClassRegistry.h"

#include <QObject>

#include <map>

namespace shell {

namespace {

std::map<QString, ClassFactory> &classes()
{
    // Built on first use, so even a static initialiser can register.
    static std::map<QString, ClassFactory> c;
    return c;
}

} // namespace

void registerClass(const QString &name, ClassFactory factory)
{
    const QString key = name.toUpper();
    if (factory)
        classes()[key] = std::move(factory);
    else
        classes().erase(key);
}

bool classExists(const QString &name) { return classes().count(name.toUpper()) != 0; }

QStringList registeredClasses()
{
    QStringList names;
    for (const auto &entry : classes())
        names << entry.first;
    return names;
}

QObject *createClass(const QString &name, QWidget *owner)
{
    const auto it = classes().find(name.toUpper());
    return it == classes().end() ? nullptr : it->second(owner);
}

} // namespace shell
