// Which file a handle or a name stands for, on Windows: the volume's serial number and
// the file index, where a handle tells them; else the file system's own index of the file
// and its length (wine's handle of a redirection answers no volume).
#pragma once

#include <windows.h>

namespace viereck::platform {

bool SameFile(HANDLE a, HANDLE b);
// True when `path` names the file open as `handle`.
bool NamesOpenHandle(const char* path, HANDLE handle);
// The C library's errno for a system error, for the messages that say why.
int ErrnoOf(DWORD error);

}  // namespace viereck::platform
