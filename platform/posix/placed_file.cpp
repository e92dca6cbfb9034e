// Placing files with the POSIX calls: mkstemp beside the target, rename over it, and
// unlink from the exit and signal paths.
#include "platform/files/placed_file.h"
#include "platform/files/placing_calls.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace viereck::platform {
namespace {

// "." + the target's name + ".XXXXXX"; a name too long for that gets a short one.
constexpr char kSuffix[] = ".XXXXXX";
constexpr char kShortName[] = "viereck";

// All signals held back while a temporary file comes into being or goes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The temporary name beside `final`; false when it would not fit.
bool TemporaryBeside(const char* final, char* into) {
  const char* slash = std::strrchr(final, '/');
  std::size_t folder = slash != nullptr ? static_cast<std::size_t>(slash - final) + 1 : 0;
  const char* base = final + folder;
  std::size_t base_length = std::strlen(base);
  if (1 + base_length + sizeof kSuffix > NAME_MAX + 1) base = kShortName, base_length = sizeof kShortName - 1;
  if (folder + 1 + base_length + sizeof kSuffix > PATH_MAX) return false;
  std::memcpy(into, final, folder);
  into[folder] = '.';
  std::memcpy(into + folder + 1, base, base_length);
  std::memcpy(into + folder + 1 + base_length, kSuffix, sizeof kSuffix);
  return true;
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
  char left[8192], right[8192];
  for (off_t at = 0; at < sa.st_size;) {
    ssize_t n = ReadAt(a, left, sizeof left, at);
    if (n <= 0 || ReadAt(b, right, static_cast<std::size_t>(n), at) != n ||
        std::memcmp(left, right, static_cast<std::size_t>(n)) != 0)
      return false;
    at += n;
  }
  return true;
}

void OnTerminatingSignal(int signal_number) {
  int saved = errno;
  DiscardPendingFiles();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal_number);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);  // the process ends here, by the signal itself
  errno = saved;
}

}  // namespace

TargetKind LookAtTarget(const char* target, PlacingSlot& slot) {
  struct stat info {};
  if (stat(target, &info) != 0) {
    struct stat link {};
    // A missing file (not a dangling link) is made under the temporary name; anything
    // else that stat refuses is left to the opening, which says why.
    if (errno != ENOENT || lstat(target, &link) == 0) return TargetKind::Itself;
    std::size_t length = std::strlen(target);
    if (length >= sizeof slot.Final) return errno = ENAMETOOLONG, TargetKind::Unusable;
    std::memcpy(slot.Final, target, length + 1);
    return TargetKind::Missing;
  }
  if (S_ISREG(info.st_mode) && access(target, W_OK) == 0 && realpath(target, slot.Final) != nullptr)
    return TargetKind::Replaceable;
  return TargetKind::Itself;
}

namespace {

// Opens the folder of slot.Temporary by its name, the name cut at its folder for the
// while (no copy on the stack; the caller holds the signals, whose handlers read it).
int OpenFolderOf(PlacingSlot& slot, int flags) {
  if (slot.Base == 0) return open(".", flags);
  char kept = slot.Temporary[slot.Base];
  slot.Temporary[slot.Base] = '\0';
  int fd = open(slot.Temporary, flags);
  slot.Temporary[slot.Base] = kept;
  return fd;
}

}  // namespace

int CreateBeside(PlacingSlot& slot, bool replacing) {
  if (!TemporaryBeside(slot.Final, slot.Temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  struct stat old {};
  bool has_old = replacing && stat(slot.Final, &old) == 0;
  const char* slash = std::strrchr(slot.Temporary, '/');
  slot.Base = slash != nullptr ? static_cast<int>(slash - slot.Temporary) + 1 : 0;
  int fd;
  {
    SignalsHeld held;  // no signal between the creation and the note that the file is ours
    fd = mkostemp(slot.Temporary, O_CLOEXEC);
    if (fd >= 0) {
      slot.Pending = 1;
      // The folder, held open: the temporary file is found (and removed) through it
      // even when the folder is renamed meanwhile. Without a descriptor to spare, by name.
      slot.Folder = OpenFolderOf(slot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
  }
  if (fd < 0) return -1;
  if (has_old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give the file away; the user's own file keeps its owner anyway.
    }
    fchmod(fd, old.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  return fd;
}

// In TMPDIR or /tmp, unlinked at once.
int CreateNameless(char* tried, std::size_t room) {
  const char* env = std::getenv("TMPDIR");
  const bool own = env != nullptr && env[0] == '/' && std::strcmp(env, "/tmp") != 0;
  if (own)
    std::snprintf(tried, room, "TMPDIR (%s) nor /tmp", env);
  else if (env != nullptr && env[0] != '\0' && env[0] != '/')
    std::snprintf(tried, room, "/tmp (TMPDIR, %s, is no folder's full name)", env);
  else
    std::snprintf(tried, room, "/tmp");
  const char* folders[] = {own ? env : "/tmp", "/tmp"};
  int saved = 0;
  for (const char* folder : folders) {
    char name[PATH_MAX];
    if (std::snprintf(name, sizeof name, "%s/.%s%s", folder, kShortName, kSuffix) >= static_cast<int>(sizeof name))
      continue;
    SignalsHeld held;
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd >= 0) {
      unlink(name);
      return fd;
    }
    saved = errno;
  }
  errno = saved;
  return -1;
}

int OpenForWriting(const char* name, bool create) {
  int fd;
  do fd = open(name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT | O_TRUNC : 0), 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Not waiting for a FIFO's reader at the opening; writes wait as usual.
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

int OpenForReading(const char* name) { return open(name, O_RDONLY | O_CLOEXEC); }

int OpenTemporaryForReading(const PlacingSlot& slot) {
  if (slot.Folder < 0) return OpenForReading(slot.Temporary);
  return openat(slot.Folder, slot.Temporary + slot.Base, O_RDONLY | O_CLOEXEC);
}

bool FolderInPlace(PlacingSlot& slot) {
  if (slot.Folder < 0) return true;
  struct stat named {
  }, held{};
  int found;
  {
    // The folder's name: slot.Temporary cut at its folder for the while (no descriptor
    // spent, no copy on the stack); the signals' handlers, which read it, wait.
    SignalsHeld signals;
    char kept = slot.Temporary[slot.Base];
    slot.Temporary[slot.Base] = '\0';
    found = stat(slot.Base == 0 ? "." : slot.Temporary, &named);
    slot.Temporary[slot.Base] = kept;
  }
  return found == 0 && fstat(slot.Folder, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

int DuplicateDescriptor(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }

int CloseDescriptor(int fd) { return close(fd); }

bool KeepUnchangedOld(const char* old_name, int fresh) {
  int old_fd = open(old_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (old_fd < 0) return false;
  bool same = SameBytes(old_fd, fresh) && futimens(old_fd, nullptr) == 0;
  close(old_fd);
  return same;
}

bool CopyOver(int from, int to) {
  // The new length first: a full disk is known before the first byte of `to` changes.
  struct stat source {
  }, old{};
  if (fstat(from, &source) == 0 && fstat(to, &old) == 0 && source.st_size > 0) {
    int reserved = posix_fallocate(to, 0, source.st_size);
    if (reserved == ENOSPC || reserved == EFBIG || reserved == EDQUOT) {
      // A failed reservation may have lengthened the file (where the C library writes
      // the blocks itself); it gets its old length back.
      struct stat now {};
      if (fstat(to, &now) == 0 && now.st_size != old.st_size && ftruncate(to, old.st_size) != 0) {
        // the old length could not be given back; the reason said is the full disk
      }
      errno = reserved;
      return false;
    }
    // Any other answer (a file system that reserves nothing: EOPNOTSUPP) leaves it to
    // the writes to find out.
  }
  char buffer[8192];
  off_t at = 0;
  for (;;) {
    ssize_t n = ReadAt(from, buffer, sizeof buffer, at);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t put = pwrite(to, buffer + done, static_cast<std::size_t>(n - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = EIO;
        return false;
      }
      done += put;
    }
    at += n;
  }
  return ftruncate(to, at) == 0;
}

// No signal between the rename and the note that the temporary name is no longer ours.
bool RenameOver(PlacingSlot& slot) {
  SignalsHeld held;
  if (!FolderInPlace(slot)) return errno = ENOENT, false;
  if (std::rename(slot.Temporary, slot.Final) != 0) return false;
  slot.Pending = 0;
  return true;
}

// Holding the signals is itself safe in a handler (sigprocmask).
// Through the folder: also from one renamed meanwhile.
void RemoveTemporary(PlacingSlot& slot) {
  SignalsHeld held;
  if (slot.Pending != 0 && (slot.Folder < 0 || unlinkat(slot.Folder, slot.Temporary + slot.Base, 0) != 0))
    unlink(slot.Temporary);
  slot.Pending = 0;
}

void DiscardOnTerminatingSignals() {
  const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal_number : ending) {
    struct sigaction found {};
    if (sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigfillset(&action.sa_mask);  // the other signals wait until the files are gone
    sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

bool NamesOpenFile(const char* path, int fd) {
  struct stat named {
  }, open_file{};
  if (fstat(fd, &open_file) != 0 || stat(path, &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace viereck::platform
