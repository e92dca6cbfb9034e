/*
 * Decides whether two handles, or a path and an open handle, lead to the same file on disk, and
 * turns Windows error codes into errno values. A path is first opened as a second handle, so both
 * questions end in one comparison: volume serial number and file index, or, where Windows does not
 * give these for both, index and size from the file system.
 */
#include "file_identity.h"
#include "wide_text.h"

#include <cerrno>

namespace viereck::platform {
namespace {

// The file's number on its volume, asked of the file system itself: it needs no access
// to the file, where the volume's serial number does.
bool FileIndex(HANDLE handle, LONGLONG& index, LONGLONG& size) {
  using Query = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, ULONG);
  // Looked up once, on the first call; a null result makes each call return false.
  static const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  constexpr ULONG kInternalInformation = 6, kStandardInformation = 5;
  struct {
    void* Pointer;
    ULONG_PTR Information;
  } status{};
  LARGE_INTEGER internal{};
  struct {
    LARGE_INTEGER Allocation, End;
    ULONG Links;
    BOOLEAN DeletePending, Directory;
  } standard{};
  // Zero is success; any other status counts as failure, and index and size stay untouched.
  if (query == nullptr || query(handle, &status, &internal, sizeof internal, kInternalInformation) != 0 ||
      query(handle, &status, &standard, sizeof standard, kStandardInformation) != 0)
    return false;
  index = internal.QuadPart;
  size = standard.End.QuadPart;
  return true;
}

}  // namespace

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  if (GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y))
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
  // Index numbers are unique only within a volume, and the volume is unknown here, so the sizes
  // must agree too.
  LONGLONG index_a = 0, index_b = 0, size_a = 0, size_b = 0;
  return FileIndex(a, index_a, size_a) && FileIndex(b, index_b, size_b) && index_a == index_b && size_a == size_b;
}

bool NamesOpenHandle(const char* path, HANDLE handle) {
  // Pipes, consoles and null handles never match a path.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
  // Opened only to be asked: no access to the data is needed.
  HANDLE named = CreateFileUtf8(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  // Both handles are open during the comparison; only the one opened here is closed.
  bool same = SameFile(handle, named);
  CloseHandle(named);
  return same;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    // Codes not listed become a general I/O error, never 0.
    default: return EIO;
  }
}

}  // namespace viereck::platform
