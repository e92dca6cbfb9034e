// The operating system's side of a text channel on POSIX systems: files, ports and
// standard output through descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/channel/text_channel.h"
#include "platform/channel/text_port.h"

namespace viereck::platform {
namespace {

// A port that cannot be reached is not ready (no node, no driver, a FIFO nobody
// reads); whatever else goes wrong on it is a write fault.
int DeviceError(int errno_value) {
  switch (errno_value) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EAGAIN: return kDeviceNotReady;
    default: return kDeviceWriteFault;
  }
}

// A port that is there but cannot be opened (too many open files, a folder, no
// access, a name too long) fails as a file's opening does.
int PortOpenError(int errno_value) {
  int number = DeviceError(errno_value);
  return number == kDeviceNotReady ? number : OldPlatformError(errno_value, kDeviceWriteFault);
}

// Opens for writing without waiting for a reader or a carrier; writes afterwards wait
// for the device as usual.
int OpenWithoutWaiting(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// With O_CREAT a missing entry can only be on the way to the file: a folder. A FIFO
// nobody reads, or a device node without its device, is not ready, as a port is.
int FileOpenError(int errno_value, const char* name) {
  if (errno_value == ENXIO || errno_value == ENODEV || errno_value == EAGAIN) return kDeviceNotReady;
  if (errno_value != ENOENT) return OldPlatformError(errno_value, kAccessDenied);
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return kPathNotFound;
  char folder[TextChannel::kNameCapacity + 1];
  std::size_t length = std::max<std::size_t>(static_cast<std::size_t>(slash - name), 1);
  std::memcpy(folder, name, length);
  folder[length] = '\0';
  struct stat info {};
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) return kPathNotFound;
  return OldPlatformError(ENOENT, kAccessDenied);
}

// "input" when `name` is the file or pipe on standard input (the plot would be read as
// keys), "error" when it is the regular file on standard error; however named
// (/dev/stdin, /proc/self/fd/2, the file redirected in).
const char* OwnStreamNamed(const char* name) {
  struct stat named {
  }, open_file{};
  if (stat(name, &named) != 0 || !(S_ISREG(named.st_mode) || S_ISFIFO(named.st_mode))) return nullptr;
  for (int fd : {STDIN_FILENO, STDERR_FILENO}) {
    if (fd == STDERR_FILENO && !S_ISREG(named.st_mode)) break;
    if (fstat(fd, &open_file) == 0 && open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino)
      return fd == STDIN_FILENO ? "input" : "error";
  }
  return nullptr;
}

// One line on standard error, the name's control characters shown as \xNN.
void SayRefusal(const char* name, const char* stream) {
  char line[TextChannel::kNameCapacity * 4 + 128];
  int n = std::snprintf(line, sizeof line, "viereck: cannot create the plot file ");
  for (const char* c = name; *c != '\0' && n < static_cast<int>(sizeof line) - 100; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7f)
      n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\\x%02x", byte);
    else
      line[n++] = *c;
  }
  n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                     ": it is the program's standard %s; the plot needs a name of its own\n", stream);
  ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(n));
  (void)written;
}

}  // namespace

bool SameFileAsStandardOutput(const char* path) {
  struct stat out {
  }, named{};
  if (fstat(STDOUT_FILENO, &out) != 0 || stat(path, &named) != 0) return false;
  return out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

bool StandardOutputTakesGroups() {
  struct stat info {};
  return fstat(STDOUT_FILENO, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

int OpenTextFile(const char* name, int& fd) {
  // The file the keys come from, or the log standard error goes to, would be emptied
  // by the plot: refused, with the reason, before anything is opened.
  fd = -1;
  if (const char* stream = OwnStreamNamed(name)) {
    SayRefusal(name, stream);
    return kAccessDenied;
  }
  fd = OpenWithoutWaiting(name, O_CREAT | O_TRUNC);
  return fd < 0 ? FileOpenError(errno, name) : 0;
}

bool IsTextDevice(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
}

// Without a reader a FIFO refuses at once instead of waiting; a serial line does not
// wait for its carrier.
int OpenTextPort(const char* path, int& fd) {
  fd = OpenWithoutWaiting(path, O_TRUNC);
  return fd < 0 ? PortOpenError(errno) : 0;
}

int WriteTextBytes(int fd, const char* bytes, std::size_t length, bool port) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return port ? DeviceError(errno) : OldPlatformError(errno, kDiskWriteError);
    }
    if (n == 0) return port ? kDeviceWriteFault : kDiskWriteError;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

void CloseTextFile(int fd) { ::close(fd); }

// "con.plt" is a file like any other.
const bool kDeviceNamesInEveryFolder = false;

}  // namespace viereck::platform
