// What the platform layer itself needs of the console.
#pragma once

namespace viereck::platform {

// Writes what is still collected, ignoring failures: used on the way out.
void ConsoleFlushQuietly();

}  // namespace viereck::platform
