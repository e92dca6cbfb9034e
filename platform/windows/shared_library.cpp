// Libraries on Windows: a DLL is looked for beside the program first, as Windows does.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/core/shared_library.h"

namespace viereck::platform {

const char* const kZlibLibrary = "zlib1.dll";
const char* const kDeflateLibrary = "libdeflate.dll";

// On success the module handle comes back and why is left untouched; on failure the result is null
// and why holds one line of text.
void* OpenLibrary(const char* name, char* why, std::size_t why_size) {
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) module = LoadLibraryA(name);  // systems before the search flags
  if (module == nullptr) {
    // Read before any other call can overwrite it; it is the second attempt's error.
    DWORD error = GetLastError();
    char text[160] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    // System messages end in CR LF, which would split the line before the error number; an empty
    // text ends the loop at once.
    for (char* end = text + std::strlen(text); end > text && (end[-1] == '\n' || end[-1] == '\r'); --end)
      end[-1] = '\0';
    std::snprintf(why, why_size, "%s: %s (error %lu)", name, text, static_cast<unsigned long>(error));
  }
  return module;
}

// Null when the library exports no such name; an entry must not be called after CloseLibrary
// unloads its module.
void* LibraryEntry(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace viereck::platform
