// The thread's window messages as a source of the one wait on Windows: a source added
// with this handle is ready whenever a message waits (the window's keys, its painting).
#pragma once

#include "platform/console/input_wait.h"

namespace viereck::platform {

constexpr InputHandle kWindowMessages = -2;

}  // namespace viereck::platform
