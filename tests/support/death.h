// Death tests read standard error; the system writes its last line on standard output.
#pragma once

#include <unistd.h>

namespace viereck::testing_support {

inline void StdoutToStderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

}  // namespace viereck::testing_support
