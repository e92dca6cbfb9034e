// Placing files with the POSIX calls: mkstemp beside the target, rename over it, and
// unlink from the exit and signal paths.
#include "platform/files/placed_file.h"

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
constexpr int kSlots = 4;  // files pending at once: a picture, a page, a trace

struct Slot {
  volatile sig_atomic_t Pending;  // Temporary names a file of ours, to remove on the way out
  bool InUse;
  bool Replaces;  // Final names a regular file the new one replaces
  int Kept;       // Apart: this module's own descriptor of the nameless file
  int Target;     // Apart: the target, open for writing and untouched until the end
  int Folder;     // Beside: the folder of both names, wherever it is moved meanwhile
  int Base;       // Beside: where the temporary file's own name begins in Temporary
  char Temporary[PATH_MAX];
  char Final[PATH_MAX];
};

struct PlacingState {
  Slot Slots[kSlots];
  bool AtExitAdded;
  char Reason[2 * PATH_MAX];  // why the last file could not be created, when errno is not all
};
constinit PlacingState placing = {};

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

void CloseQuietly(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void Forget(PlacedFile& file) {
  if (file.Slot >= 0) {
    Slot& slot = placing.Slots[file.Slot];
    CloseQuietly(slot.Kept);
    CloseQuietly(slot.Target);
    CloseQuietly(slot.Folder);
    slot.Pending = 0;
    slot.Replaces = false;
    slot.InUse = false;
  }
  file.Fd = -1;
  file.How = Placement::None;
  file.Slot = -1;
}

int OpenDirectly(const char* name, int flags) {
  int fd;
  do fd = open(name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | flags, 0666);
  while (fd < 0 && errno == EINTR);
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
  if (1 + base_length + sizeof kSuffix > NAME_MAX + 1) base = kShortName, base_length = sizeof kShortName - 1;
  if (folder + 1 + base_length + sizeof kSuffix > PATH_MAX) return false;
  std::memcpy(into, final, folder);
  into[folder] = '.';
  std::memcpy(into + folder + 1, base, base_length);
  std::memcpy(into + folder + 1 + base_length, kSuffix, sizeof kSuffix);
  return true;
}

// Removes the temporary file through its folder: also from a folder renamed meanwhile.
// Safe inside a signal handler.
void RemoveTemporary(Slot& slot) {
  if (slot.Pending == 0) return;
  if (slot.Folder < 0 || unlinkat(slot.Folder, slot.Temporary + slot.Base, 0) != 0) unlink(slot.Temporary);
  slot.Pending = 0;
}

// True while slot.Final's folder is still the folder the temporary file was made in.
bool FolderInPlace(const Slot& slot) {
  if (slot.Folder < 0) return true;
  char folder[PATH_MAX];
  std::size_t length = static_cast<std::size_t>(slot.Base);
  std::memcpy(folder, slot.Temporary, length);
  folder[length] = '\0';
  struct stat named {
  }, held{};
  return stat(length == 0 ? "." : folder, &named) == 0 && fstat(slot.Folder, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Creates the temporary file beside slot.Final with the mode a file gets by an ordinary
// opening, or the mode and owner of the file it replaces. -1 with errno set on failure.
int CreateBeside(Slot& slot, const struct stat* old) {
  if (!TemporaryBeside(slot.Final, slot.Temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const char* slash = std::strrchr(slot.Temporary, '/');
  slot.Base = slash != nullptr ? static_cast<int>(slash - slot.Temporary) + 1 : 0;
  {
    char folder[PATH_MAX];
    std::memcpy(folder, slot.Temporary, static_cast<std::size_t>(slot.Base));
    folder[slot.Base] = '\0';
    slot.Folder = open(slot.Base == 0 ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  int fd;
  {
    SignalsHeld held;  // no signal between the creation and the note that the file is ours
    fd = mkostemp(slot.Temporary, O_CLOEXEC);
    if (fd >= 0) slot.Pending = 1;
  }
  if (fd < 0) {
    CloseQuietly(slot.Folder);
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

// A temporary file without a name, in TMPDIR or /tmp: nothing of it outlives the process.
// On failure `tried` names the folders tried.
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

// When the file at `old_name` already holds what `fresh` holds, it stays, with the time
// of this writing. False when anything differs or fails.
bool KeepUnchangedOld(const char* old_name, int fresh) {
  int old_fd = open(old_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (old_fd < 0) return false;
  bool same = SameBytes(old_fd, fresh) && futimens(old_fd, nullptr) == 0;
  close(old_fd);
  return same;
}

// Writes all of `from` over `to` from its start and cuts `to` to that length. False,
// errno set, when a write fails. The new length is reserved first, so that a full disk
// is known before the first byte of the old file changes.
bool CopyOver(int from, int to) {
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
    // Any other answer (a file system that reserves nothing, EOPNOTSUPP) leaves the
    // writes to find out.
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

// Renames the temporary file over the target; no signal between the rename and the note
// that the temporary name is no longer ours.
bool Rename(Slot& slot) {
  SignalsHeld held;
  if (!FolderInPlace(slot)) return errno = ENOENT, false;
  if (std::rename(slot.Temporary, slot.Final) != 0) return false;
  slot.Pending = 0;
  return true;
}

bool Fail(PlacedFile& file, int why) {
  Forget(file);
  errno = why;
  return false;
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
  slot.Kept = slot.Target = slot.Folder = -1;
  placing.Reason[0] = '\0';
  slot.InUse = true;
  file.Slot = free_slot;

  struct stat info {};
  if (stat(target, &info) != 0) {
    struct stat link {};
    // A missing file (not a dangling link) is made under the temporary name; anything
    // else that stat refuses is left to the opening, which says why.
    if (errno == ENOENT && lstat(target, &link) != 0) {
      std::size_t length = std::strlen(target);
      if (length >= sizeof slot.Final) return Fail(file, ENAMETOOLONG);
      std::memcpy(slot.Final, target, length + 1);
      file.Fd = CreateBeside(slot, nullptr);
      if (file.Fd < 0) return Fail(file, errno);
      file.How = Placement::Beside;
      return true;
    }
  } else if (S_ISREG(info.st_mode) && access(target, W_OK) == 0 && realpath(target, slot.Final) != nullptr) {
    // A link keeps pointing at the new file: the file it names is replaced.
    file.Fd = CreateBeside(slot, &info);
    if (file.Fd >= 0) {
      file.How = Placement::Beside;
      slot.Replaces = true;
      return true;
    }
    // A folder that takes no new file: the new bytes wait apart, the old file is opened
    // now (so that a file that cannot be written fails at the start) and written last.
    int beside_errno = errno;
    slot.Target = OpenDirectly(slot.Final, 0);
    if (slot.Target < 0) return Fail(file, errno);
    char tried[PATH_MAX + 64];
    file.Fd = CreateNameless(tried, sizeof tried);
    if (file.Fd < 0) {
      // Neither place takes the new bytes: both are said.
      std::snprintf(placing.Reason, sizeof placing.Reason,
                    "its folder takes no new file (%s), and neither does %s for a temporary one (%s)",
                    std::strerror(beside_errno), tried, std::strerror(errno));
      return Fail(file, beside_errno);
    }
    slot.Kept = fcntl(file.Fd, F_DUPFD_CLOEXEC, 3);
    if (slot.Kept < 0) {
      int why = errno;
      close(file.Fd);
      return Fail(file, why);
    }
    file.How = Placement::Apart;
    return true;
  }
  // A device, a FIFO, a dangling link, a file this user may not write: the name itself.
  file.Fd = OpenDirectly(target, O_CREAT | O_TRUNC);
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
    int fresh = slot.Folder >= 0 ? openat(slot.Folder, slot.Temporary + slot.Base, O_RDONLY | O_CLOEXEC)
                                 : open(slot.Temporary, O_RDONLY | O_CLOEXEC);
    if (fresh < 0) {
      result = PlaceResult::Failed, why = errno;
    } else if (!FolderInPlace(slot)) {
      // The folder was renamed or removed while the file was written: the name asked
      // for no longer leads to it. Nothing is placed, and the new file goes.
      result = PlaceResult::FolderGone, why = ENOENT;
    } else if (slot.Replaces && KeepUnchangedOld(slot.Final, fresh)) {
      // the old file stays; the new one goes below
    } else if (Rename(slot)) {
      // placed
    } else if (!slot.Replaces) {
      result = PlaceResult::Failed, why = errno;
    } else {
      // The folder refuses the rename (a shared folder's sticky bit protects another
      // user's file that this user may still write): the new bytes go into the old file.
      why = errno;
      int old_fd = OpenDirectly(slot.Final, 0);
      if (old_fd < 0)
        result = PlaceResult::Refused;
      else if (!CopyOver(fresh, old_fd))
        result = PlaceResult::Failed, why = errno;
      if (old_fd >= 0 && close(old_fd) != 0 && result == PlaceResult::Placed) result = PlaceResult::Failed, why = errno;
    }
    if (fresh >= 0) close(fresh);
    SignalsHeld held;
    RemoveTemporary(slot);
  } else if (file.How == Placement::Apart) {
    if (!KeepUnchangedOld(slot.Final, slot.Kept)) {
      if (!CopyOver(slot.Kept, slot.Target))
        result = PlaceResult::Failed, why = errno;
      else if (close(slot.Target) != 0)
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
    SignalsHeld held;
    RemoveTemporary(slot);
  }
  Forget(file);
}

void DiscardPendingFiles() {
  for (Slot& slot : placing.Slots) RemoveTemporary(slot);
}

namespace {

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

const char* PlacedFileReason() { return placing.Reason[0] != '\0' ? placing.Reason : nullptr; }

bool NamesOpenFile(const char* path, int fd) {
  struct stat named {
  }, open_file{};
  if (fstat(fd, &open_file) != 0 || stat(path, &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace viereck::platform
