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
    // Which errors still go to the handler that was in place.
    enum class Passing {
        Nothing,
        // A file another workstation holds: its handler answers that as it always does
        // (silently, setting the flag a caller's in-use watch reads).
        SharingConflicts,
    };

    explicit ErrorCatch(Passing passing = Passing::Nothing)
        : hook_(errorBlockHook(), [this, passing](ERROR &e) -> Value {
              if (passing == Passing::SharingConflicts && e.isSharingConflict()) {
                  const ErrorBlock &previous = hook_.previous();
                  if (!previous)
                      throw e;
                  return previous(e);
              }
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
