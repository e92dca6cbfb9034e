// Placing files on Windows: a temporary file beside the target, moved over it with
// MoveFileEx at the end, removed from the exit and Ctrl-C paths. A temporary file is
// shared for deletion, so that it can be removed while it is still open; it is gone
// when the process ends at the latest.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_identity.h"
#include "platform/files/placed_file.h"

namespace viereck::platform {
namespace {

constexpr int kSlots = 4;  // files pending at once: a picture, a page, a trace

struct Slot {
  volatile LONG Pending;  // Temporary names a file of ours, to remove on the way out
  bool InUse;
  bool Replaces;  // Final names a regular file the new one replaces
  int Kept;       // Apart: this module's own descriptor of the nameless file
  int Target;     // Apart: the target, open for writing and untouched until the end
  char Temporary[MAX_PATH + 32];
  char Final[MAX_PATH];
};

struct PlacingState {
  Slot Slots[kSlots];
  bool AtExitAdded;
  bool ControlAdded;
};
constinit PlacingState placing = {};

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

void CloseQuietly(int& fd) {
  if (fd >= 0) _close(fd);
  fd = -1;
}

void Forget(PlacedFile& file) {
  if (file.Slot >= 0) {
    Slot& slot = placing.Slots[file.Slot];
    CloseQuietly(slot.Kept);
    CloseQuietly(slot.Target);
    slot.Pending = 0;
    slot.Replaces = false;
    slot.InUse = false;
  }
  file.Fd = -1;
  file.How = Placement::None;
  file.Slot = -1;
}

int OpenDirectly(const char* name, DWORD disposition) {
  return ToDescriptor(
      CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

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

int CreateBeside(Slot& slot) {
  if (!TemporaryBeside(slot.Final, slot.Temporary, sizeof slot.Temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  HANDLE handle = CreateFileA(slot.Temporary, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  slot.Pending = 1;
  return ToDescriptor(handle);
}

// A temporary file without a name of any use, in the user's temporary folder: the
// system removes it when its last handle closes.
int CreateNameless() {
  char folder[MAX_PATH + 1], name[MAX_PATH + 1];
  if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "vie", 0, name) == 0) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return ToDescriptor(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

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

// When the file at `old_name` already holds what `fresh` holds, it stays, with the time
// of this writing. False when anything differs or fails.
bool KeepUnchangedOld(const char* old_name, HANDLE fresh) {
  HANDLE old = CreateFileA(old_name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return false;
  bool same = SameBytes(old, fresh);
  if (same) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    same = SetFileTime(old, nullptr, &now, &now) != 0;
  }
  CloseHandle(old);
  return same;
}

// Writes all of `from` over `to` from its start and cuts `to` to that length.
bool CopyOver(HANDLE from, HANDLE to) {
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

bool Fail(PlacedFile& file, int why) {
  Forget(file);
  errno = why;
  return false;
}

// Ctrl-C, Ctrl-Break, a closed console: the unfinished files go, then whatever else
// handles the event (the program's own handler, or the system's end).
BOOL WINAPI OnControl(DWORD) {
  DiscardPendingFiles();
  return FALSE;
}

}  // namespace

bool CreatePlacedFile(const char* target, PlacedFile& file) {
  file = PlacedFile{};
  if (!placing.AtExitAdded) {
    std::atexit(DiscardPendingFiles);
    placing.AtExitAdded = true;
  }
  int free_slot = 0;
  while (free_slot < kSlots && placing.Slots[free_slot].InUse) ++free_slot;
  if (free_slot == kSlots) return errno = EMFILE, false;
  Slot& slot = placing.Slots[free_slot];
  slot = Slot{};
  slot.Kept = slot.Target = -1;
  slot.InUse = true;
  file.Slot = free_slot;
  std::size_t length = std::strlen(target);
  if (length >= sizeof slot.Final) return Fail(file, ENAMETOOLONG);
  std::memcpy(slot.Final, target, length + 1);

  DWORD attributes = GetFileAttributesA(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A missing file is made under the temporary name; anything else is left to the
    // opening, which says why.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      file.Fd = CreateBeside(slot);
      if (file.Fd < 0) return Fail(file, errno);
      file.How = Placement::Beside;
      return true;
    }
  } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) == 0) {
    HANDLE probe = CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    bool disk = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_DISK;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    if (disk) {
      file.Fd = CreateBeside(slot);
      if (file.Fd >= 0) {
        file.How = Placement::Beside;
        slot.Replaces = true;
        return true;
      }
      // A folder that takes no new file: the new bytes wait apart, the old file is
      // opened now (so that a file that cannot be written fails at the start) and
      // written last.
      int beside_errno = errno;
      slot.Target = OpenDirectly(target, OPEN_EXISTING);
      if (slot.Target < 0) return Fail(file, errno);
      file.Fd = CreateNameless();
      if (file.Fd < 0) return Fail(file, beside_errno);
      slot.Kept = _dup(file.Fd);
      if (slot.Kept < 0) {
        int why = errno;
        _close(file.Fd);
        return Fail(file, why);
      }
      file.How = Placement::Apart;
      return true;
    }
  }
  // A device (NUL, a port), a folder, a read-only file: the name itself, which says why.
  file.Fd = OpenDirectly(target, CREATE_ALWAYS);
  if (file.Fd < 0) return Fail(file, errno);
  file.How = Placement::Directly;
  return true;
}

PlaceResult PlaceFile(PlacedFile& file) {
  if (file.Slot < 0) {
    Forget(file);
    return PlaceResult::Placed;
  }
  Slot& slot = placing.Slots[file.Slot];
  PlaceResult result = PlaceResult::Placed;
  int why = 0;
  if (file.How == Placement::Beside) {
    HANDLE fresh = CreateFileA(slot.Temporary, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fresh == INVALID_HANDLE_VALUE) {
      result = PlaceResult::Failed, why = ErrnoOf(GetLastError());
    } else {
      bool unchanged = slot.Replaces && KeepUnchangedOld(slot.Final, fresh);
      CloseHandle(fresh);
      if (!unchanged) {
        if (MoveFileExA(slot.Temporary, slot.Final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
          slot.Pending = 0;
        else
          result = slot.Replaces ? PlaceResult::Refused : PlaceResult::Failed, why = ErrnoOf(GetLastError());
      }
    }
    if (slot.Pending != 0) {
      DeleteFileA(slot.Temporary);
      slot.Pending = 0;
    }
  } else if (file.How == Placement::Apart) {
    if (!KeepUnchangedOld(slot.Final, HandleOf(slot.Kept))) {
      if (!CopyOver(HandleOf(slot.Kept), HandleOf(slot.Target)))
        result = PlaceResult::Failed, why = errno;
      else if (_close(slot.Target) != 0)
        result = PlaceResult::Failed, why = errno;
      slot.Target = -1;
    }
  }
  Forget(file);
  errno = why;
  return result;
}

void DiscardFile(PlacedFile& file) {
  if (file.Slot >= 0) {
    Slot& slot = placing.Slots[file.Slot];
    if (slot.Pending != 0) DeleteFileA(slot.Temporary);
    slot.Pending = 0;
  }
  Forget(file);
}

void DiscardPendingFiles() {
  for (Slot& slot : placing.Slots) {
    if (slot.Pending != 0) DeleteFileA(slot.Temporary);
    slot.Pending = 0;
  }
}

void DiscardOnTerminatingSignals() {
  if (placing.ControlAdded) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
  placing.ControlAdded = true;
}

// Every failure here is said by errno alone.
const char* PlacedFileReason() { return nullptr; }

bool NamesOpenFile(const char* path, int fd) { return NamesOpenHandle(path, HandleOf(fd)); }

}  // namespace viereck::platform
