// A file that takes its name only when it is complete: the picture files of viereck and
// the pages of viereck-plot. It is written under a temporary name beside its target and
// put in place at the end, so that a run stopped on any way (an error, Ctrl-C, a signal,
// a full disk, a file size limit) leaves the old file as it stood and nothing beside it.
// A link keeps its place and the file it names is replaced; the old file's mode stays;
// an old file that already holds the same bytes stays where it is, with a new time. A
// device or a FIFO is written directly. A folder that takes no new file, or a rename the
// folder refuses (another user's file in a shared folder), has the finished file written
// into the old one, in place, at the end; never earlier.
//
// The slots and the choices are placer.cpp's, the same everywhere; the operating
// system's calls live in the system's placed_file.cpp (placing_calls.h).
#pragma once

namespace viereck::platform {

// How a file is written until it is placed.
enum class Placement : unsigned char {
  None,     // nothing open
  Beside,   // a temporary file in the target's folder, renamed over the target
  Apart,    // a nameless temporary file, copied into the target at the end
  Directly  // the target itself (a device, a FIFO, a name no file can be placed at)
};

struct PlacedFile {
  int Fd = -1;  // the descriptor to write; the caller closes it before PlaceFile
  Placement How = Placement::None;
  int Slot = -1;  // this module's record of the file while it is pending
};

// Opens a file to be placed at `target`. False, with errno set, when none can be made;
// the old file is then untouched.
bool CreatePlacedFile(const char* target, PlacedFile& file);
// After CreatePlacedFile failed: why, where errno alone does not say it (the target's
// folder and the temporary folder both refused), or nullptr.
const char* PlacedFileReason();

enum class PlaceResult : unsigned char {
  Placed,     // the target holds the new bytes (or held them already)
  Refused,    // the target could not be replaced and stands as it was; errno says why
  Failed,     // the new bytes could not be written (a full disk, a size limit); errno
  FolderGone  // the target's folder was renamed or removed meanwhile: nothing placed
};
// Puts the complete file in place once its descriptor is closed, and forgets it.
PlaceResult PlaceFile(PlacedFile& file);

// Removes the unfinished file and forgets it; the old file stays.
void DiscardFile(PlacedFile& file);

// Removes every unfinished file. Safe inside a signal handler (it only unlinks); also
// runs at exit. A program with exit hooks of its own calls it from one.
void DiscardPendingFiles();

// For a program without signal handlers of its own: SIGINT, SIGTERM, SIGHUP and SIGQUIT
// remove the unfinished files and then end the process by that same signal (one that
// was ignored at the start stays ignored); SIGXFSZ is ignored, so that a write past a
// file size limit fails with EFBIG, as on a full disk, instead of ending the process.
void DiscardOnTerminatingSignals();

// True when `path` names the file open as `fd` (the same device and inode).
bool NamesOpenFile(const char* path, int fd);

}  // namespace viereck::platform
