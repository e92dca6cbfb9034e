// The Windows console's modes, for raw mode: no echo, no line editing, Ctrl-C still
// Ctrl-Break, keys as VT input; VT output for the screen's escape sequences.
#pragma once

namespace viereck::platform {

// Idempotent; false when standard input is no console. The modes found come back on
// every way out.
bool TakeConsoleInput();
// Puts back the modes found.
void RestoreConsoleInput();

}  // namespace viereck::platform
