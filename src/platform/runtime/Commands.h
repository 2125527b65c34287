#pragma once
// Commands by name: a command is the name of a method, without arguments, that some window
// or control may have. Methods are found through Qt's meta-object (Q_INVOKABLE or slots).
// Menus, toolbars and the shell all dispatch through here.
#include <QString>

class QObject;

namespace platform {

// Whether the object has a method of that name that takes no arguments.
bool hasCommand(const QObject *target, const QString &name);
// Runs that method; false when the object has none.
bool runCommand(QObject *target, const QString &name);

} // namespace platform
