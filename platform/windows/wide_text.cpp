/*
 * Converts names between the program's UTF-8 and the system's UTF-16, and wraps the Windows calls
 * that take or return such text. The file calls go through one template, which converts the name,
 * reports one that does not fit as a system error, and otherwise makes the wide call. Environment
 * values are kept in a static store that only grows, filled through a static buffer without a
 * lock, so those lookups must not overlap between threads.
 */
#include "wide_text.h"

#include <cstring>

namespace viereck::platform {

bool ToWide(const char* text, wchar_t* wide, std::size_t capacity) {
  if (capacity == 0) return false;
  int room = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
  // The length -1 converts the ending NUL too, so success gives at least 1 even for an empty text,
  // and 0 can only mean failure.
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, room);
  // Only invalid UTF-8 leads to the ANSI code page; a text that is too long fails at once.
  if (n == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION)
    n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, room);
  if (n == 0) {
    wide[0] = L'\0';
    return false;
  }
  return true;
}

std::size_t ToUtf8(const wchar_t* wide, char* text, std::size_t capacity) {
  if (capacity == 0) return 0;
  int room = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, room, nullptr, nullptr);
  // The count includes the NUL: "abc" gives 4, and 3 is returned.
  if (n > 0) return static_cast<std::size_t>(n - 1);
  // Too long: as many whole characters as fit.
  std::size_t length = 0;
  // The failed call may have left partial bytes in the buffer, so the text is built again from its
  // start.
  for (const wchar_t* c = wide; *c != L'\0'; ++c) {
    // A surrogate pair is converted as one, since its halves have no UTF-8 form of their own: D83D
    // DE00 becomes four bytes.
    int units = (*c >= 0xD800 && *c < 0xDC00 && c[1] != L'\0') ? 2 : 1;
    char bytes[8];
    int size = WideCharToMultiByte(CP_UTF8, 0, c, units, bytes, sizeof bytes, nullptr, nullptr);
    // The 1 keeps room for the NUL. With capacity 4 and "ab" stored, a two-byte letter needs 2 + 2
    // + 1 = 5, so the text ends at "ab".
    if (size <= 0 || length + static_cast<std::size_t>(size) + 1 > capacity) break;
    std::memcpy(text + length, bytes, static_cast<std::size_t>(size));
    length += static_cast<std::size_t>(size);
    c += units - 1;
  }
  text[length] = '\0';
  return length;
}

namespace {

// `call` with the UTF-16 form of `name`; `failed`, with the system's error for a name too
// long, when it has none that fits.
template <typename Result, typename Call>
Result WithWideName(const char* name, Result failed, Call call) {
  WideName wide(name);
  if (!wide.Fits) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return failed;
  }
  return call(wide.Text);
}

}  // namespace

HANDLE CreateFileUtf8(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                      DWORD flags, HANDLE model) {
  return WithWideName(name, INVALID_HANDLE_VALUE, [&](const wchar_t* wide) {
    return CreateFileW(wide, access, share, security, disposition, flags, model);
  });
}

BOOL MoveFileExUtf8(const char* from, const char* to, DWORD flags) {
  // The calls are nested so that both wide names, 64 KB of stack each, still exist when the move
  // runs.
  return WithWideName(from, FALSE, [&](const wchar_t* wide_from) {
    return WithWideName(to, FALSE, [&](const wchar_t* wide_to) { return MoveFileExW(wide_from, wide_to, flags); });
  });
}

BOOL DeleteFileUtf8(const char* name) { return WithWideName(name, FALSE, DeleteFileW); }

DWORD GetFileAttributesUtf8(const char* name) {
  return WithWideName(name, INVALID_FILE_ATTRIBUTES, GetFileAttributesW);
}

void ProgramName(char* name, std::size_t capacity) {
  wchar_t path[kWidePathCapacity] = L"viereck.exe";
  GetModuleFileNameW(nullptr, path, kWidePathCapacity);
  const wchar_t* base = path;
  for (const wchar_t* c = path; *c != L'\0'; ++c)
    if (*c == L'\\' || *c == L'/') base = c + 1;
  ToUtf8(base, name, capacity);
}

void SystemMessage(DWORD error, char* text, std::size_t capacity) {
  wchar_t wide[512] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, wide,
                 sizeof wide / sizeof wide[0], nullptr);
  std::size_t length = ToUtf8(wide, text, capacity);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
    text[--length] = '\0';
}

bool ProgramFolder(wchar_t* folder, std::size_t capacity) {
  DWORD room = capacity > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(capacity);
  DWORD n = GetModuleFileNameW(nullptr, folder, room);
  // A result equal to the room means the path was cut.
  if (n == 0 || n >= room) return false;
  while (n > 0 && folder[n - 1] != L'\\' && folder[n - 1] != L'/') --n;
  if (n == 0) return false;
  folder[n] = L'\0';
  return true;
}

namespace {

// The values asked for: a handful of short variables, each read once.
struct Values {
  char Text[131072];
  std::size_t Used;
};
constinit Values values = {};

}  // namespace

const char* EnvironmentValue(const char* name) {
  wchar_t wide_name[256];
  if (!ToWide(name, wide_name, sizeof wide_name / sizeof wide_name[0])) return nullptr;
  static wchar_t wide[kWidePathCapacity];
  DWORD n = GetEnvironmentVariableW(wide_name, wide, kWidePathCapacity);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
  // For a value that does not fit, the system returns the size needed.
  if (n >= kWidePathCapacity) return nullptr;  // longer than any path: not a value of ours
  wide[n] = L'\0';
  char* place = values.Text + values.Used;
  std::size_t room = sizeof values.Text - values.Used;
  char probe[1];
  int need = WideCharToMultiByte(CP_UTF8, 0, wide, -1, probe, 0, nullptr, nullptr);
  if (need <= 0 || static_cast<std::size_t>(need) > room) return nullptr;
  ToUtf8(wide, place, room);
  // The count includes the NUL, so the next value starts behind it and earlier pointers stay
  // valid.
  values.Used += static_cast<std::size_t>(need);
  return place;
}

}  // namespace viereck::platform
