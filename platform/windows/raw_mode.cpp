// Raw mode on the Windows console: the console's own modes, through console_input.
#include "console_input.h"
#include "platform/console/terminal.h"

namespace viereck::platform {

bool EnterRawMode() { return TakeConsoleInput(); }

void RestoreTerminal() { RestoreConsoleInput(); }

}  // namespace viereck::platform
