#pragma once
// Late binding for the menu and toolbar commands: a command is the name of a command some
// window has (a row of its command table, or a Q_INVOKABLE or slot without arguments of
// that name), or else the name of a class to create; classes are found through a registry
// filled by the shell at start-up.
#include "platform/gui/CommandTable.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace shell {

// Makes a new instance of a class, owned by the given window.
using ClassFactory = std::function<QObject *(QWidget *owner)>;

// Registers (or replaces) the class known by that name; names are upper case symbols,
// whatever spelling they are given in. An empty factory removes the class.
void registerClass(const QString &name, ClassFactory factory);
bool classExists(const QString &name);
QStringList registeredClasses();
// A new instance of the named class, or nullptr when no such class is registered.
QObject *createClass(const QString &name, QWidget *owner);

// Commands by name are the platform's dispatcher, shared with the context menus: a row
// of the window's command table, else its method of that name.
using platform::gui::hasCommand;
using platform::gui::runCommand;

} // namespace shell
