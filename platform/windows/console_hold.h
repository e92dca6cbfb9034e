// A console window of the program's own (started from Explorer by a double-click) closes
// with the program, taking the last line with it: after a failure it is held open until
// a key is pressed. A console shared with cmd or PowerShell is never held.
#pragma once

namespace viereck::platform {

// Remembers the thread that runs the program, stopped while a hold waits in another.
void NoteMainThread();
// With a non-zero `code` and the console the program's alone: says "Taste drücken, um
// das Fenster zu schließen." and waits for a key. Once per run.
void HoldOwnConsole(int code);

}  // namespace viereck::platform
