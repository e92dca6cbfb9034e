// Text at the system's calls on Windows: the program's texts are UTF-8, the system's
// calls that take names (files, libraries, the environment) are their UTF-16 forms, so
// that a name outside the ANSI code page ("Şahin", "Łódź") is the name the user typed.
#pragma once

#include <windows.h>

#include <cstddef>

namespace viereck::platform {

// The longest path the wide calls take, in UTF-16 units with the ending NUL.
constexpr std::size_t kWidePathCapacity = 32768;

// `text` in UTF-16 into `wide` (NUL-terminated). Bytes that are not UTF-8 (a file of
// names in an old code page) are taken in the ANSI code page. False when it does not fit.
bool ToWide(const char* text, wchar_t* wide, std::size_t capacity);
// `wide` in UTF-8 into `text` (NUL-terminated, cut at a whole character when it does not
// fit). Returns the length.
std::size_t ToUtf8(const wchar_t* wide, char* text, std::size_t capacity);

// A name for a wide call, made from the program's UTF-8.
struct WideName {
  explicit WideName(const char* text) : Fits(ToWide(text, Text, kWidePathCapacity)) {}
  wchar_t Text[kWidePathCapacity];
  bool Fits;
};

// The file calls with the program's UTF-8 names, in the form of their A twins. A name
// that has no UTF-16 form that fits fails with ERROR_FILENAME_EXCED_RANGE.
HANDLE CreateFileUtf8(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                      DWORD flags, HANDLE model);
BOOL MoveFileExUtf8(const char* from, const char* to, DWORD flags);
BOOL DeleteFileUtf8(const char* name);
DWORD GetFileAttributesUtf8(const char* name);

// The system's message for `error`, in UTF-8, without its line end.
void SystemMessage(DWORD error, char* text, std::size_t capacity);

// The program's own file name, without its folder, in UTF-8.
void ProgramName(char* name, std::size_t capacity);

// The full path of the program's own folder, with a trailing backslash; false when the
// system cannot say it.
bool ProgramFolder(wchar_t* folder, std::size_t capacity);

// The environment variable's value in UTF-8, or null when it is not set. The value
// lives until the end of the run.
const char* EnvironmentValue(const char* name);

}  // namespace viereck::platform
