#pragma once
// Calls an owner back by the name of one of its methods, passing one object: the owner
// decides whether it listens by having (or not having) a method of that name. Methods are
// found through Qt's meta-object, so an owner declares them Q_INVOKABLE (or as slots).
#include "platform/runtime/Value.h"

#include <optional>

class QObject;

namespace library {

// Whether the owner has a method of that name taking one object parameter that `arg`
// can be passed as (the parameter's class is arg's class or one of its bases).
bool hasOwnerCallback(const QObject *owner, const char *name, const QObject *arg);

// Runs that method with `arg`. Its answer becomes a dynamic value: a bool a logical, a
// platform::Value itself, no answer (void) or any other type nil. Nothing when the owner
// has no such method.
std::optional<platform::Value> callOwner(QObject *owner, const char *name, QObject *arg);

} // namespace library
