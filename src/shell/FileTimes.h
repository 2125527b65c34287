#pragma once
// The DOS date and time words live in the platform layer, where the class library's file
// objects use them too; the shell keeps its names for them.
#include "platform/runtime/DosTime.h"

namespace shell {

using platform::DATETODOSDATE;
using platform::DOSTIME_INVALID;
using platform::TIMETODOSTIME;

} // namespace shell
