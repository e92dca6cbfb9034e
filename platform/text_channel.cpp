#include "text_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "line_edit.h"

namespace viereck::platform {
namespace {

constexpr int kPathNotFound = 3;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 103;
constexpr int kDeviceNotReady = 152;
constexpr int kDeviceWriteFault = 160;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool IsPort(TextTarget target) {
  return target == TextTarget::SerialPort || target == TextTarget::ParallelPort;
}

// A port that cannot be reached is not ready (no node, no driver, a FIFO nobody
// reads); whatever else goes wrong on it is a write fault.
int DeviceError(int errno_value) {
  switch (errno_value) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EAGAIN:
      return kDeviceNotReady;
    default:
      return kDeviceWriteFault;
  }
}

// With O_CREAT a missing entry can only be on the way to the file: a folder.
int FileOpenError(int errno_value, const char* name) {
  if (errno_value != ENOENT) return OldPlatformError(errno_value, 5);
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return kPathNotFound;
  char folder[TextChannel::kNameCapacity + 1];
  std::size_t length = std::max<std::size_t>(static_cast<std::size_t>(slash - name), 1);
  std::memcpy(folder, name, length);
  folder[length] = '\0';
  struct stat info {};
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) return kPathNotFound;
  return OldPlatformError(ENOENT, 5);
}

void CopyPath(char* into, std::size_t capacity, const char* from) {
  std::size_t length = std::strlen(from);
  if (length >= capacity) length = 0;  // cannot name anything: not ready at the write
  std::memcpy(into, from, length);
  into[length] = '\0';
}

}  // namespace

TextTarget TargetOf(std::string_view name) {
  if (name.empty()) return TextTarget::StandardOutput;
  if (SameLetters(name, "COM1")) return TextTarget::SerialPort;
  if (SameLetters(name, "LPT1")) return TextTarget::ParallelPort;
  return TextTarget::File;
}

int OldPlatformError(int errno_value, int fallback) {
  switch (errno_value) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case EBADF:
      return 6;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      return fallback;
  }
}

int OsTextPort::Open(TextTarget target, const char* name) {
  target_ = target;
  fd_ = -1;
  switch (target) {
    case TextTarget::StandardOutput: {
      // A redirection into a file is written in blocks like a file.
      struct stat info {};
      takes_groups_ = fstat(STDOUT_FILENO, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
      fd_ = STDOUT_FILENO;
      return 0;
    }
    case TextTarget::SerialPort:
    case TextTarget::ParallelPort: {
      const char* variable = target == TextTarget::SerialPort ? "VIERECK_COM1" : "VIERECK_LPT1";
      const char* path = std::getenv(variable);
      if (path == nullptr) path = target == TextTarget::SerialPort ? "/dev/ttyS0" : "/dev/lp0";
      CopyPath(port_path_, kPathCapacity, path);
      takes_groups_ = true;
      return 0;
    }
    case TextTarget::File:
      break;
  }
  takes_groups_ = false;
  int fd;
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileOpenError(errno, name);
  fd_ = fd;
  return 0;
}

bool OsTextPort::TakesGroups() const { return takes_groups_; }

int OsTextPort::Write(const char* bytes, std::size_t length) {
  bool port = IsPort(target_);
  if (port && fd_ < 0) {
    // Without a reader a FIFO refuses at once instead of waiting; a serial line does
    // not wait for its carrier. Writes afterwards wait for the device as usual. A port
    // is never created: a missing node is a device that is not there. A plain file in
    // its place holds the one stream of this run.
    int fd;
    do {
      fd = ::open(port_path_, O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DeviceError(errno);
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
  }
  if (fd_ < 0) return kFileNotOpen;
  // Standard output is shared with the console: what the console holds goes first.
  if (target_ == TextTarget::StandardOutput) ConsoleFlush();
  while (length > 0) {
    ssize_t n = ::write(fd_, bytes, length);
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

void OsTextPort::Close() {
  // Standard output stays with the console.
  if (fd_ >= 0 && target_ != TextTarget::StandardOutput) ::close(fd_);
  fd_ = -1;
}

void AssignText(TextChannel& channel, std::string_view name) {
  std::size_t length = WholeCharacters(name, TextChannel::kNameCapacity);  // no half character in a file name
  std::memcpy(channel.Name, name.data(), length);
  channel.Name[length] = '\0';
}

namespace {

TextPort& PortOf(TextChannel& channel) {
  return channel.Port != nullptr ? *channel.Port : static_cast<TextPort&>(channel.Os);
}

void WriteBuffer(TextChannel& channel) {
  std::size_t count = channel.Count;
  channel.Count = 0;
  if (count == 0 || channel.Error != 0) return;
  channel.Error = PortOf(channel).Write(channel.Buffer, count);
}

}  // namespace

int RewriteText(TextChannel& channel) {
  int closing = channel.IsOpen ? CloseText(channel) : 0;
  channel.Error = 0;
  channel.Count = 0;
  TextPort& port = PortOf(channel);
  int error = port.Open(TargetOf(channel.Name), channel.Name);
  if (error == 0) {
    channel.IsOpen = true;
    channel.TakesGroups = port.TakesGroups();
  }
  return closing != 0 ? closing : error;
}

void TextAppend(TextChannel& channel, std::string_view text) {
  if (!channel.IsOpen) {
    if (channel.Error == 0) channel.Error = kFileNotOpen;
    return;
  }
  while (!text.empty() && channel.Error == 0) {
    std::size_t n = std::min(text.size(), TextChannel::kBufferCapacity - channel.Count);
    std::memcpy(channel.Buffer + channel.Count, text.data(), n);
    channel.Count += n;
    text.remove_prefix(n);
    if (channel.Count == TextChannel::kBufferCapacity) WriteBuffer(channel);
  }
}

int TextEndGroup(TextChannel& channel) {
  if (channel.IsOpen && channel.TakesGroups) WriteBuffer(channel);
  return channel.Error;
}

int CloseText(TextChannel& channel) {
  if (!channel.IsOpen) return kFileNotOpen;
  WriteBuffer(channel);
  PortOf(channel).Close();
  channel.IsOpen = false;
  return channel.Error;
}

void DiscardText(TextChannel& channel) {
  if (channel.IsOpen) PortOf(channel).Close();
  channel.IsOpen = false;
  channel.Count = 0;
  channel.Error = 0;
}

}  // namespace viereck::platform
