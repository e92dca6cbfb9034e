// The operating system's side of a text channel on Windows: files and ports through
// their handles. Windows keeps the old platform's error numbers (2 file not found, 3 path
// not found, 4 too many open files, 5 access denied), so an opening's error is passed on
// as the system gives it, the names of a bad path folded into 3.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "file_identity.h"
#include "platform/channel/text_channel.h"
#include "platform/channel/text_port.h"
#include "wide_text.h"

namespace viereck::platform {
namespace {

HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// The old platform's number for a failed opening of a file.
int FileOpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED: return static_cast<int>(error);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY: return kPathNotFound;
    case ERROR_NOT_READY:
    case ERROR_PIPE_BUSY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT: return kDeviceNotReady;
    default: return kAccessDenied;
  }
}

// A port that cannot be reached is not ready (no such device, or one in use); a port
// that is there but refuses (no access, too many open files) fails as a file does.
int PortOpenError(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_TOO_MANY_OPEN_FILES: return static_cast<int>(error);
    default: return kDeviceNotReady;
  }
}

int WriteError(DWORD error, bool port) {
  if (port) return error == ERROR_NOT_READY || error == ERROR_DEV_NOT_EXIST ? kDeviceNotReady : kDeviceWriteFault;
  switch (error) {
    case ERROR_INVALID_HANDLE: return kInvalidHandle;
    case ERROR_ACCESS_DENIED: return kAccessDenied;
    default: return kDiskWriteError;  // a full disk, a closed pipe
  }
}

// The handle as a descriptor of the C runtime, into `fd`.
int ToDescriptor(HANDLE handle, int& fd) {
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (fd >= 0) return 0;
  CloseHandle(handle);
  return kTooManyOpenFiles;
}

}  // namespace

bool SameFileAsStandardOutput(const char* path) { return NamesOpenHandle(path, StandardOutput()); }

bool StandardOutputTakesGroups() { return GetFileType(StandardOutput()) != FILE_TYPE_DISK; }

int OpenTextFile(const char* name, int& fd) {
  HANDLE file =
      CreateFileUtf8(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fd = -1;
    return FileOpenError(GetLastError());
  }
  return ToDescriptor(file, fd);
}

int OpenTextPort(const char* path, int& fd) {
  HANDLE device = CreateFileUtf8(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    fd = -1;
    return PortOpenError(GetLastError());
  }
  if (GetFileType(device) == FILE_TYPE_DISK) SetEndOfFile(device);
  return ToDescriptor(device, fd);
}

// The ports are named COM1 and Lpt1 here, and are ports already: a typed file name is
// written as a file.
bool IsTextDevice(int) { return false; }

int WriteTextBytes(int fd, const char* bytes, std::size_t length, bool port) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  while (length > 0) {
    DWORD written = 0;
    DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
    if (!WriteFile(handle, bytes, chunk, &written, nullptr)) return WriteError(GetLastError(), port);
    if (written == 0) return port ? kDeviceWriteFault : kDiskWriteError;
    bytes += written;
    length -= written;
  }
  return 0;
}

void CloseTextFile(int fd) { _close(fd); }

// "con.plt" in any folder is the console, "nul" throws the plot away.
const bool kDeviceNamesInEveryFolder = true;

}  // namespace viereck::platform
