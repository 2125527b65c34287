#pragma once
// For code that reports its own failures in words the user understands: while one is
// alive, every error the runtime raises is kept here instead of reaching the error
// handler, and the failing operation goes on with its default (it returns false).
#include "platform/runtime/Error.h"

#include <optional>

namespace platform {

class ErrorCatch
{
public:
    ErrorCatch()
        : hook_(errorBlockHook(), [this](ERROR &e) -> Value {
              if (!first)
                  first = e;
              return Value(false);
          })
    {
    }
    ErrorCatch(const ErrorCatch &) = delete;
    ErrorCatch &operator=(const ErrorCatch &) = delete;

    // The first error raised, if any.
    std::optional<ERROR> first;
    bool caught() const { return first.has_value(); }
    // What went wrong, for a message: the error's own description, else its generic text.
    QString reason() const
    {
        if (!first)
            return QString();
        if (!first->DESCRIPTION.trimmed().isEmpty())
            return first->DESCRIPTION.trimmed();
        return ErrString(first->GENCODE);
    }

private:
    ScopedHook<ErrorBlock> hook_;
};

} // namespace platform
