// What the placer of files (placer.cpp) asks of the system, in the system's
// placed_file.cpp: how a target is looked at, how the temporary file beside it comes into
// being, is renamed over it and goes. The placer keeps the slots and decides.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>

namespace viereck::platform {

constexpr int kPlacingSlots = 4;  // files pending at once: a picture, a page, a trace

struct PlacingSlot {
  volatile std::sig_atomic_t Pending;  // Temporary names a file of ours, to remove on the way out
  bool InUse;
  bool Replaces;  // Final names a regular file the new one replaces
  int Kept;       // Apart: the placer's own descriptor of the nameless file
  int Target;     // Apart: the target, open for writing and untouched until the end
  int Folder;     // Beside: the folder of both names, wherever it is moved meanwhile; -1 none
  int Base;       // Beside: where the temporary file's own name begins in Temporary
  char Temporary[PATH_MAX];
  char Final[PATH_MAX];
};

enum class TargetKind : unsigned char {
  Missing,      // no file there: made under a temporary name; slot.Final is the target
  Replaceable,  // a regular file this user may write; slot.Final is its own name
  Itself,       // a device, a FIFO, a dangling link, a file this user may not write
  Unusable      // no name to place at (too long); errno says why
};
TargetKind LookAtTarget(const char* target, PlacingSlot& slot);

// Creates the temporary file beside slot.Final and marks it pending, with the mode a file
// gets by an ordinary opening or, `replacing`, that of the file it replaces. -1 with errno
// set on failure.
int CreateBeside(PlacingSlot& slot, bool replacing);
// A temporary file without a name of use to anyone: nothing of it outlives the process.
// On failure `tried` says where it was tried (for the reason the placer gives).
int CreateNameless(char* tried, std::size_t room);
// The name itself for writing: `create`, created or emptied; else as it is. A FIFO is not
// waited for at the opening.
int OpenForWriting(const char* name, bool create);
int OpenForReading(const char* name);
// The temporary file for reading, found through its folder (also one moved meanwhile).
int OpenTemporaryForReading(const PlacingSlot& slot);
// True while slot.Final's folder is still the one the temporary file was made in.
bool FolderInPlace(PlacingSlot& slot);
int DuplicateDescriptor(int fd);
// 0, or -1 with errno set.
int CloseDescriptor(int fd);

// When the file at `old_name` already holds what `fresh` holds, it stays, with the time
// of this writing. False when anything differs or fails.
bool KeepUnchangedOld(const char* old_name, int fresh);
// Writes all of `from` over `to` from its start and cuts `to` to that length, once the
// new length is reserved on the disk (a full disk leaves `to` as it was). False, errno
// set, when the reservation or a write fails.
bool CopyOver(int from, int to);

// Renames the temporary file over slot.Final; no longer pending once renamed. False,
// errno set, when the folder refuses.
bool RenameOver(PlacingSlot& slot);
// Removes the temporary file, if still pending. Safe inside a signal handler.
void RemoveTemporary(PlacingSlot& slot);

}  // namespace viereck::platform
