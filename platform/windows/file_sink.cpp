// The files the png and trace drivers write, on Windows. A picture file takes its name
// only when it is complete: it is written under a temporary name in its own folder and
// moved into place at the end (MoveFileEx), so that a run stopped by Ctrl-C, a full disk
// or a fault leaves the old file as it stood and no temporary file behind. Standard
// output's own file is written through standard output; a device (NUL, a port) is
// written directly. A new file the same byte for byte as the old one leaves the old one
// in place, with the time of this run.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/channel/text_channel.h"
#include "platform/console/console.h"
#include "platform/core/os_io.h"
#include "platform/core/runtime_error.h"
#include "platform/graphics/file_sink.h"

namespace viereck::platform {
namespace {

struct DriverFile {
  int Fd;                 // the driver's descriptor, -1 when none
  bool SharesOutput;      // a duplicate of standard output
  volatile LONG Pending;  // Temporary exists and is ours to remove
  bool Replaces;          // Final names a file that Temporary replaces
  bool HookAdded;
  char Temporary[MAX_PATH + 32];
  char Final[MAX_PATH];
};
constinit DriverFile file = {-1, false, 0, false, false, {}, {}};

// An exit hook. The file may still be open: shared for deletion, it goes when the
// process ends at the latest.
void RemoveTemporary() {
  if (file.Pending != 0) DeleteFileA(file.Temporary);
  file.Pending = 0;
}

int ToDescriptor(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

int OpenDirectly(const char* name) {
  return ToDescriptor(
      CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The temporary name beside `final`: its folder, "." and its name, and a number of
// this process.
bool TemporaryBeside(const char* final, char* into, std::size_t size) {
  const char* slash = final;
  for (const char* c = final; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') slash = c + 1;
  int n = std::snprintf(into, size, "%.*s.%s.%lu.tmp", static_cast<int>(slash - final), final, slash,
                        static_cast<unsigned long>(GetCurrentProcessId()));
  return n > 0 && static_cast<std::size_t>(n) < size && n < MAX_PATH;
}

int CreateTemporary() {
  if (!TemporaryBeside(file.Final, file.Temporary, sizeof file.Temporary)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  HANDLE handle = CreateFileA(file.Temporary, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  file.Pending = 1;
  return ToDescriptor(handle);
}

int OpenSink(const char* name) {
  if (SameFileAsStandardOutput(name)) {
    ConsoleFlush();  // what the console holds comes first
    file.SharesOutput = true;
    return _dup(1);
  }
  if (std::strlen(name) >= sizeof file.Final) return OpenDirectly(name);
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // A missing file is made under the temporary name; anything else is left to the
    // opening, which says why.
    if (error != ERROR_FILE_NOT_FOUND) return OpenDirectly(name);
    std::memcpy(file.Final, name, std::strlen(name) + 1);
    int fd = CreateTemporary();
    return fd >= 0 ? fd : OpenDirectly(name);
  }
  // A folder, a read-only file or a device (NUL, CON, COM1) is opened as it is.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return OpenDirectly(name);
  HANDLE probe =
      CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  bool disk = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_DISK;
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  if (!disk) return OpenDirectly(name);
  std::memcpy(file.Final, name, std::strlen(name) + 1);
  int fd = CreateTemporary();
  file.Replaces = fd >= 0;
  // Where no temporary file can be made (a folder that takes no new files) the file is
  // written in place, as it always was.
  return fd >= 0 ? fd : OpenDirectly(name);
}

bool ReadAll(HANDLE handle, char* into, DWORD length) {
  while (length > 0) {
    DWORD got = 0;
    if (!ReadFile(handle, into, length, &got, nullptr) || got == 0) return false;
    into += got;
    length -= got;
  }
  return true;
}

bool SameBytes(HANDLE a, HANDLE b) {
  LARGE_INTEGER sa{}, sb{};
  if (!GetFileSizeEx(a, &sa) || !GetFileSizeEx(b, &sb) || sa.QuadPart != sb.QuadPart) return false;
  char left[16384], right[16384];
  for (LONGLONG at = 0; at < sa.QuadPart;) {
    DWORD n =
        static_cast<DWORD>(sa.QuadPart - at < static_cast<LONGLONG>(sizeof left) ? sa.QuadPart - at : sizeof left);
    if (!ReadAll(a, left, n) || !ReadAll(b, right, n) || std::memcmp(left, right, n) != 0) return false;
    at += n;
  }
  return true;
}

// When the old file already holds what the new one holds, it stays, with the time of
// this writing. False when anything differs or fails.
bool KeepUnchangedOld() {
  HANDLE old = CreateFileA(file.Final, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return false;
  HANDLE fresh = CreateFileA(file.Temporary, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  bool same = fresh != INVALID_HANDLE_VALUE && SameBytes(old, fresh);
  if (same) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    same = SetFileTime(old, nullptr, &now, &now) != 0;
  }
  if (fresh != INVALID_HANDLE_VALUE) CloseHandle(fresh);
  CloseHandle(old);
  return same;
}

// The system's reason for the last failure, as one line.
const char* LastErrorText(char* into, std::size_t size) {
  DWORD error = GetLastError();
  into[0] = '\0';
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, into,
                 static_cast<DWORD>(size), nullptr);
  for (char* end = into + std::strlen(into); end > into && (end[-1] == '\n' || end[-1] == '\r'); --end) end[-1] = '\0';
  if (into[0] == '\0') std::snprintf(into, size, "error %lu", static_cast<unsigned long>(error));
  return into;
}

}  // namespace

int CreateDriverFile(const char* driver, std::string_view path, DriverFailure& why) {
  RemoveTemporary();
  file.Fd = -1;
  file.SharesOutput = false;
  file.Replaces = false;
  char name[MAX_PATH];
  if (path.empty()) {
    Explain(why, "%s: a file name is needed, as in %s:picture", driver, driver);
    return -1;
  }
  if (path.size() >= sizeof name) {
    Explain(why, "%s: the file name is too long (%lu characters, at most %lu)", driver,
            static_cast<unsigned long>(path.size()), static_cast<unsigned long>(sizeof name - 1));
    return -1;
  }
  std::memcpy(name, path.data(), path.size());
  name[path.size()] = '\0';
  if (!file.HookAdded) {
    AddExitHook(RemoveTemporary);
    file.HookAdded = true;
  }
  file.Fd = OpenSink(name);
  if (file.Fd < 0) {
    char reason[160];
    Explain(why, "%s: cannot create %s: %s", driver, name, LastErrorText(reason, sizeof reason));
  }
  return file.Fd;
}

bool PlaceDriverFile() {
  file.Fd = -1;
  file.SharesOutput = false;
  if (file.Pending == 0) return true;
  if (file.Replaces && KeepUnchangedOld()) {
    RemoveTemporary();
    return true;
  }
  if (!MoveFileExA(file.Temporary, file.Final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;  // the exit hooks remove it
  file.Pending = 0;
  return true;
}

bool WriteDriverFile(int fd, const char* bytes, std::size_t length) {
  if (file.SharesOutput && fd == file.Fd) ConsoleFlush();
  return WriteAll(fd, bytes, length);
}

}  // namespace viereck::platform
