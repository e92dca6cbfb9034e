// The files the png and trace drivers write. A picture file takes its name only when it
// is complete: it is written under a temporary name in its own folder and renamed into
// place at the end, so that a run stopped by Ctrl-C, a signal, a full disk or a file
// size limit leaves the old file as it stood and no temporary file behind. Standard
// output's own file is written through standard output, at its offset; a device or a
// FIFO is written directly. A new file the same byte for byte as the old one (this
// program draws the same picture every run) leaves the old one in place, its time set
// to now: renaming over a file costs far more than reading it, and leaves the disk as
// it stood.
#include "file_sink.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/channel/text_channel.h"
#include "platform/console/console.h"
#include "platform/core/os_io.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {
namespace {

// Room for a temporary name of its own: "." + the file's name + ".XXXXXX".
constexpr std::size_t kNameMax = NAME_MAX;
constexpr char kSuffix[] = ".XXXXXX";

struct DriverFile {
  int Fd;                         // the driver's descriptor, -1 when none
  bool SharesOutput;              // a duplicate of standard output
  volatile sig_atomic_t Pending;  // Temporary exists and is ours to remove
  bool Replaces;                  // Final names a regular file that Temporary replaces
  bool HookAdded;
  char Temporary[PATH_MAX];
  char Final[PATH_MAX];
};
constinit DriverFile file = {-1, false, 0, false, false, {}, {}};

// An exit hook: it may run inside a signal handler, so unlink only.
void RemoveTemporary() {
  if (file.Pending != 0) unlink(file.Temporary);
  file.Pending = 0;
}

int OpenDirectly(const char* name) {
  int fd;
  do {
    fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Not waiting for a FIFO's reader at the opening; writes wait as usual.
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// The temporary name beside `final`; false when it would not fit.
bool TemporaryBeside(const char* final, char* into) {
  const char* slash = std::strrchr(final, '/');
  std::size_t folder = slash != nullptr ? static_cast<std::size_t>(slash - final) + 1 : 0;
  const char* base = final + folder;
  std::size_t base_length = std::strlen(base);
  if (base_length + sizeof kSuffix > kNameMax) base = "viereck", base_length = 7;
  if (folder + 1 + base_length + sizeof kSuffix > PATH_MAX) return false;
  std::memcpy(into, final, folder);
  into[folder] = '.';
  std::memcpy(into + folder + 1, base, base_length);
  std::memcpy(into + folder + 1 + base_length, kSuffix, sizeof kSuffix);
  return true;
}

// Creates the temporary file with the mode the file would get by an ordinary opening,
// or keeps the mode and owner of the file it replaces. -1 with errno set on failure.
int CreateTemporary(const struct stat* old) {
  if (!TemporaryBeside(file.Final, file.Temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // No signal between the creation and the note that the file is ours.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  int fd = mkostemp(file.Temporary, O_CLOEXEC);
  int saved = errno;
  if (fd >= 0) file.Pending = 1;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    errno = saved;
    return -1;
  }
  if (old != nullptr) {
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Only root may give the file away; the user's own file keeps its owner anyway.
    }
    fchmod(fd, old->st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  return fd;
}

// Opens `name` in one of the three ways. -1 with errno set on failure.
int OpenSink(const char* name) {
  if (SameFileAsStandardOutput(name)) {
    ConsoleFlush();  // what the console holds comes first
    file.SharesOutput = true;
    return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  }
  struct stat info {};
  if (stat(name, &info) != 0) {
    struct stat link {};
    // A missing file (not a dangling link) is made under the temporary name; anything
    // else that stat refuses is left to the opening, which says why.
    if (errno != ENOENT || lstat(name, &link) == 0) return OpenDirectly(name);
    std::memcpy(file.Final, name, std::strlen(name) + 1);
    int fd = CreateTemporary(nullptr);
    return fd >= 0 ? fd : OpenDirectly(name);
  }
  if (!S_ISREG(info.st_mode) || access(name, W_OK) != 0) return OpenDirectly(name);
  // A link keeps pointing at the new picture: the file it names is replaced.
  if (realpath(name, file.Final) == nullptr) return OpenDirectly(name);
  int fd = CreateTemporary(&info);
  file.Replaces = fd >= 0;
  // Where no temporary file can be made (a folder that takes no new files, a file
  // system without them) the file is written in place, as it always was.
  return fd >= 0 ? fd : OpenDirectly(name);
}

// Reads up to `length` bytes at `offset`; the count read, -1 on failure.
ssize_t ReadAt(int fd, char* into, std::size_t length, off_t offset) {
  ssize_t got;
  do got = pread(fd, into, length, offset);
  while (got < 0 && errno == EINTR);
  return got;
}

// True when the regular files open as `a` and `b` hold the same bytes.
bool SameBytes(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
      sa.st_size != sb.st_size)
    return false;
  static char left[16384], right[16384];
  for (off_t at = 0; at < sa.st_size;) {
    ssize_t n = ReadAt(a, left, sizeof left, at);
    if (n <= 0 || ReadAt(b, right, static_cast<std::size_t>(n), at) != n ||
        std::memcmp(left, right, static_cast<std::size_t>(n)) != 0)
      return false;
    at += n;
  }
  return true;
}

// When the old file already holds what the new one holds, it stays, with the time of
// this writing, and the new one goes. False when anything differs or fails.
bool KeepUnchangedOld() {
  int old_fd = open(file.Final, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (old_fd < 0) return false;
  int new_fd = open(file.Temporary, O_RDONLY | O_CLOEXEC);
  bool same = new_fd >= 0 && SameBytes(old_fd, new_fd) && futimens(old_fd, nullptr) == 0;
  if (new_fd >= 0) close(new_fd);
  close(old_fd);
  return same;
}

}  // namespace

int CreateDriverFile(const char* driver, std::string_view path, DriverFailure& why) {
  RemoveTemporary();
  file.Fd = -1;
  file.SharesOutput = false;
  file.Replaces = false;
  char name[PATH_MAX];
  if (path.empty()) {
    Explain(why, "%s: a file name is needed, as in %s:picture", driver, driver);
    return -1;
  }
  if (path.size() >= sizeof name) {
    Explain(why, "%s: the file name is too long (%zu characters, at most %zu)", driver, path.size(), sizeof name - 1);
    return -1;
  }
  std::memcpy(name, path.data(), path.size());
  name[path.size()] = '\0';
  if (!file.HookAdded) {
    AddExitHook(RemoveTemporary);
    file.HookAdded = true;
  }
  file.Fd = OpenSink(name);
  if (file.Fd < 0) Explain(why, "%s: cannot create %s: %s", driver, name, std::strerror(errno));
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
  if (std::rename(file.Temporary, file.Final) != 0) return false;  // the exit hooks remove it
  file.Pending = 0;
  return true;
}

bool WriteDriverFile(int fd, const char* bytes, std::size_t length) {
  if (file.SharesOutput && fd == file.Fd) ConsoleFlush();
  return WriteAll(fd, bytes, length);
}

}  // namespace viereck::platform
