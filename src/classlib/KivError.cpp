/*
 * Routes a raised error to a recover point, an error block or THROW(). When no exception leaves
 * the method, the error itself is returned for chaining.
 */
#include "classlib/KivError.h"

namespace library {

KIVERROR &KIVERROR::RAISE(const platform::ErrorBlock &block)
{
    if (platform::CanBreak())
        throw platform::ErrorBreak(*this);
    return _RAISE(block);
}

KIVERROR &KIVERROR::_RAISE(const platform::ErrorBlock &block)
{
    if (block)
        block(*this);
    else
        THROW();
    return *this;
}

KIVERROR &KIVERROR::_BREAK()
{
    if (platform::CanBreak())
        throw platform::ErrorBreak(*this);
    return *this;
}

} // namespace library
