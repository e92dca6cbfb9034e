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
#include "platform/console/console.h"
#include "platform/core/run_environment.h"
#include "wide_text.h"

namespace viereck::platform {
namespace {

HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsPort(TextTarget target) { return target == TextTarget::SerialPort || target == TextTarget::ParallelPort; }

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

}  // namespace

bool SameFileAsStandardOutput(const char* path) { return NamesOpenHandle(path, StandardOutput()); }

int OsTextPort::Open(TextTarget target, const char* name) {
  target_ = target;
  fd_ = -1;
  shares_output_ = false;
  // A name for the file standard output already writes goes through standard output:
  // opened anew it would be emptied and overwritten by two writers.
  if (target == TextTarget::File && SameFileAsStandardOutput(name)) target_ = target = TextTarget::StandardOutput;
  switch (target) {
    case TextTarget::StandardOutput:
      // A redirection into a file is written in blocks like a file.
      takes_groups_ = GetFileType(StandardOutput()) != FILE_TYPE_DISK;
      fd_ = 1;
      shares_output_ = true;
      return 0;
    case TextTarget::SerialPort:
    case TextTarget::ParallelPort:
      port_path_ = target == TextTarget::SerialPort ? Environment().Com1Path : Environment().Lpt1Path;
      takes_groups_ = true;
      return 0;
    case TextTarget::File: break;
  }
  takes_groups_ = false;
  HANDLE file =
      CreateFileUtf8(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileOpenError(GetLastError());
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
  if (fd_ < 0) {
    CloseHandle(file);
    return kTooManyOpenFiles;
  }
  NoteOpen(fd_);
  return 0;
}

bool OsTextPort::TakesGroups() const { return takes_groups_; }

int OsTextPort::Write(const char* bytes, std::size_t length) {
  bool port = IsPort(target_);
  if (port && fd_ < 0) {
    // A port is never created: a missing device is one that is not there. A plain file
    // in its place holds the one stream of this run, unless it is standard output's.
    if (SameFileAsStandardOutput(port_path_)) {
      fd_ = 1;
      shares_output_ = true;
    } else {
      HANDLE device =
          CreateFileUtf8(port_path_, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (device == INVALID_HANDLE_VALUE) return PortOpenError(GetLastError());
      if (GetFileType(device) == FILE_TYPE_DISK) SetEndOfFile(device);
      fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(device), 0);
      if (fd_ < 0) {
        CloseHandle(device);
        return kTooManyOpenFiles;
      }
      NoteOpen(fd_);
    }
  }
  if (fd_ < 0) return kFileNotOpen;
  // Standard output is shared with the console: what the console holds goes first.
  if (shares_output_) ConsoleFlush();
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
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

void OsTextPort::Close() {
  // Standard output stays with the console.
  if (fd_ >= 0 && !shares_output_) {
    NoteClosed(fd_);
    _close(fd_);
  }
  fd_ = -1;
  shares_output_ = false;
}

}  // namespace viereck::platform
