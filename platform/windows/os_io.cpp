// The operating system's calls of the core on Windows: the C runtime's descriptors are
// written through their handles, so no text mode can add a CR to the report's CR LF.
#include "platform/core/os_io.h"
#include "platform/core/run_environment.h"

#include <io.h>
#include <windows.h>

#include "wide_text.h"

namespace viereck::platform {

const char kCom1Device[] = "\\\\.\\COM1";
const char kLpt1Device[] = "\\\\.\\LPT1";

// UTF-8 from the wide environment: a value outside the ANSI code page stays whole.
const char* EnvironmentVariable(const char* name) { return EnvironmentValue(name); }

bool WriteAll(int fd, const char* bytes, std::size_t length) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  while (length > 0) {
    DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

int DuplicateStandardOutput() { return _dup(kStandardOutput); }

long long MonotonicMs() { return static_cast<long long>(GetTickCount64()); }

}  // namespace viereck::platform
