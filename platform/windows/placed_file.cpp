// Placing files on Windows: a temporary file beside the target, moved over it with
// MoveFileEx at the end, removed from the exit and Ctrl-C paths. A temporary file is
// shared for deletion, so that it can be removed while it is still open; it is gone
// when the process ends at the latest.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_identity.h"
#include "platform/files/placed_file.h"
#include "platform/files/placing_calls.h"
#include "wide_text.h"

namespace viereck::platform {
namespace {

constinit bool control_added = false;

bool FailWith(DWORD error) {
  errno = ErrnoOf(error);
  return false;
}

int ToDescriptor(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The temporary name beside `final`: its folder, "." and its name, and this process's
// number; false when it would not fit.
bool TemporaryBeside(const char* final, char* into, std::size_t size) {
  const char* base = final;
  for (const char* c = final; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') base = c + 1;
  int n = std::snprintf(into, size, "%.*s.%s.%lu.tmp", static_cast<int>(base - final), final, base,
                        static_cast<unsigned long>(GetCurrentProcessId()));
  return n > 0 && static_cast<std::size_t>(n) < size && n < MAX_PATH;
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

bool Rewind(HANDLE handle) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) != 0;
}

bool SameBytes(HANDLE a, HANDLE b) {
  LARGE_INTEGER sa{}, sb{};
  if (!GetFileSizeEx(a, &sa) || !GetFileSizeEx(b, &sb) || sa.QuadPart != sb.QuadPart || !Rewind(a) || !Rewind(b))
    return false;
  char left[8192], right[8192];
  for (LONGLONG at = 0; at < sa.QuadPart;) {
    LONGLONG rest = sa.QuadPart - at;
    DWORD n = rest < static_cast<LONGLONG>(sizeof left) ? static_cast<DWORD>(rest) : sizeof left;
    if (!ReadAll(a, left, n) || !ReadAll(b, right, n) || std::memcmp(left, right, n) != 0) return false;
    at += n;
  }
  return true;
}

// Ctrl-C, Ctrl-Break, a closed console: the unfinished files go, then whatever else
// handles the event (the program's own handler, or the system's end).
BOOL WINAPI OnControl(DWORD) {
  DiscardPendingFiles();
  return FALSE;
}

}  // namespace

TargetKind LookAtTarget(const char* target, PlacingSlot& slot) {
  std::size_t length = std::strlen(target);
  if (length >= MAX_PATH) return errno = ENAMETOOLONG, TargetKind::Unusable;
  std::memcpy(slot.Final, target, length + 1);
  DWORD attributes = GetFileAttributesUtf8(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A missing file is made under the temporary name; anything else is left to the
    // opening, which says why.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? TargetKind::Missing : TargetKind::Itself;
  }
  // A device (NUL, a port), a folder, a read-only file: the name itself.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return TargetKind::Itself;
  HANDLE probe = CreateFileUtf8(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  bool disk = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_DISK;
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  return disk ? TargetKind::Replaceable : TargetKind::Itself;
}

// A temporary file is shared for deletion, so that it can be removed while it is still
// open.
int CreateBeside(PlacingSlot& slot, bool) {
  if (!TemporaryBeside(slot.Final, slot.Temporary, sizeof slot.Temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  HANDLE handle = CreateFileUtf8(slot.Temporary, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  slot.Pending = 1;
  return ToDescriptor(handle);
}

// In the user's temporary folder: the system removes it when its last handle closes.
int CreateNameless(char* tried, std::size_t room) {
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  std::snprintf(tried, room, "the temporary folder");
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"vie", 0, name) == 0) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return ToDescriptor(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

int OpenForWriting(const char* name, bool create) {
  return ToDescriptor(CreateFileUtf8(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The temporary file is found by its name; a folder moved meanwhile fails the rename.
int OpenTemporaryForReading(const PlacingSlot& slot) { return OpenForReading(slot.Temporary); }

bool FolderInPlace(PlacingSlot&) { return true; }

int OpenForReading(const char* name) {
  return ToDescriptor(CreateFileUtf8(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

int DuplicateDescriptor(int fd) { return _dup(fd); }

int CloseDescriptor(int fd) { return _close(fd); }

bool KeepUnchangedOld(const char* old_name, int fresh) {
  HANDLE old = CreateFileUtf8(old_name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return false;
  bool same = SameBytes(old, HandleOf(fresh));
  if (same) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    same = SetFileTime(old, nullptr, &now, &now) != 0;
  }
  CloseHandle(old);
  return same;
}

bool CopyOver(int from_fd, int to_fd) {
  HANDLE from = HandleOf(from_fd), to = HandleOf(to_fd);
  if (!Rewind(from) || !Rewind(to)) return FailWith(GetLastError());
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return FailWith(GetLastError());
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(to, buffer, got, &put, nullptr) || put != got) return FailWith(GetLastError());
  }
  return SetEndOfFile(to) != 0 || FailWith(GetLastError());
}

bool RenameOver(PlacingSlot& slot) {
  if (!MoveFileExUtf8(slot.Temporary, slot.Final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return FailWith(GetLastError());
  slot.Pending = 0;
  return true;
}

void RemoveTemporary(PlacingSlot& slot) {
  if (slot.Pending != 0) DeleteFileUtf8(slot.Temporary);
  slot.Pending = 0;
}

void DiscardOnTerminatingSignals() {
  if (control_added) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
  control_added = true;
}

bool NamesOpenFile(const char* path, int fd) { return NamesOpenHandle(path, HandleOf(fd)); }

}  // namespace viereck::platform
