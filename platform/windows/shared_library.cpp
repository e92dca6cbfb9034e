// Libraries on Windows: a DLL is taken only from the program's own folder or from
// System32, never from the current folder or PATH, where anyone may have put a DLL of
// the same name.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "platform/core/shared_library.h"
#include "wide_text.h"

namespace viereck::platform {

const char* const kZlibLibrary = "zlib1.dll";
const char* const kDeflateLibrary = "libdeflate.dll";

namespace {

constexpr DWORD kSafeFolders = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// Where the search flags are unknown (Windows 7 without its 2011 update), the DLL is
// named by its full path in the program's folder; what it loads in turn is looked for
// beside it first.
HMODULE FromProgramFolder(const wchar_t* name) {
  static wchar_t path[kWidePathCapacity];
  if (!ProgramFolder(path, kWidePathCapacity)) return nullptr;
  std::size_t folder = std::wcslen(path), length = std::wcslen(name);
  if (folder + length + 1 > kWidePathCapacity) return nullptr;
  std::wmemcpy(path + folder, name, length + 1);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void* OpenLibrary(const char* name, char* why, std::size_t why_size) {
  wchar_t wide[MAX_PATH];
  HMODULE module = nullptr;
  DWORD error = ERROR_INVALID_NAME;
  if (ToWide(name, wide, MAX_PATH)) {
    module = LoadLibraryExW(wide, nullptr, kSafeFolders);
    error = module == nullptr ? GetLastError() : 0;
    if (module == nullptr && error == ERROR_INVALID_PARAMETER) {
      module = FromProgramFolder(wide);
      if (module == nullptr) error = GetLastError();
    }
  }
  if (module == nullptr) {
    char text[400];
    SystemMessage(error, text, sizeof text);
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

namespace {

// What the system's own DLLs load later (a delay-loaded import, a font driver) is looked
// for in the same two places; SetDllDirectory("") takes the current folder out of the
// search on systems without the flags. Runs before main.
[[gnu::constructor]] void SafeLibraryFolders() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  auto set_default = reinterpret_cast<SetDefault>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (set_default == nullptr || !set_default(kSafeFolders)) SetDllDirectoryW(L"");
}

}  // namespace

}  // namespace viereck::platform
