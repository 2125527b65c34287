#pragma once
// A runtime error that can raise itself: to the nearest recover point when one is active,
// else to an error block.
#include "platform/runtime/Error.h"

namespace library {

class KIVERROR : public platform::ERROR
{
public:
    // Breaks out to the active recover point (throwing platform::ErrorBreak with a copy of
    // this error), else evaluates the error block: the one given, or the current one.
    KIVERROR &RAISE(const platform::ErrorBlock &block = platform::ErrorBlock());
    // Always evaluates the error block (the current one when none is given). With no error
    // block installed at all, the error is thrown as every raised error is.
    KIVERROR &_RAISE(const platform::ErrorBlock &block = platform::ErrorBlock());
    // Breaks out to the active recover point; does nothing when there is none.
    KIVERROR &_BREAK();
};

} // namespace library
