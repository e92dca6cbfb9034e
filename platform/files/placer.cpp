// The placer of files, the same on every system: the slots of the files pending, the
// choice of how a file is written and put in place, and its removal on every way out.
// The system's calls are in its placed_file.cpp (placing_calls.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/placed_file.h"
#include "platform/files/placing_calls.h"

namespace viereck::platform {
namespace {

struct PlacingState {
  PlacingSlot Slots[kPlacingSlots];
  bool AtExitAdded;
  char Reason[2 * PATH_MAX];  // why the last file could not be created, where errno is not all
};
constinit PlacingState placing = {};

void CloseQuietly(int& fd) {
  if (fd >= 0) CloseDescriptor(fd);
  fd = -1;
}

void Forget(PlacedFile& file) {
  if (file.Slot >= 0) {
    PlacingSlot& slot = placing.Slots[file.Slot];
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

// Nothing of a file that could not be made stays behind.
bool Fail(PlacedFile& file, int why) {
  if (file.Slot >= 0) RemoveTemporary(placing.Slots[file.Slot]);
  Forget(file);
  errno = why;
  return false;
}

// The folder refuses the rename (a shared folder's sticky bit protects another user's
// file that this user may still write): the new bytes go into the old file, in place.
// `why` is the rename's errno, kept when the old file cannot be opened either.
PlaceResult WriteInPlace(PlacingSlot& slot, int& why) {
  int old_fd = OpenForWriting(slot.Final, false);
  if (old_fd < 0) return PlaceResult::Refused;
  PlaceResult result = PlaceResult::Placed;
  int fresh = OpenForReading(slot.Temporary);
  if (fresh < 0 || !CopyOver(fresh, old_fd)) result = PlaceResult::Failed, why = errno;
  if (fresh >= 0) CloseDescriptor(fresh);
  if (CloseDescriptor(old_fd) != 0 && result == PlaceResult::Placed) result = PlaceResult::Failed, why = errno;
  return result;
}

}  // namespace

bool CreatePlacedFile(const char* target, PlacedFile& file) {
  file = PlacedFile{};
  if (!placing.AtExitAdded) {
    std::atexit(DiscardPendingFiles);
    placing.AtExitAdded = true;
  }
  int free_slot = 0;
  while (free_slot < kPlacingSlots && placing.Slots[free_slot].InUse) ++free_slot;
  if (free_slot == kPlacingSlots) return errno = EMFILE, false;
  PlacingSlot& slot = placing.Slots[free_slot];
  slot = PlacingSlot{};
  slot.Kept = slot.Target = slot.Folder = -1;
  placing.Reason[0] = '\0';
  slot.InUse = true;
  file.Slot = free_slot;

  switch (LookAtTarget(target, slot)) {
    case TargetKind::Unusable: return Fail(file, errno);
    case TargetKind::Missing:
      file.Fd = CreateBeside(slot, false);
      if (file.Fd < 0) return Fail(file, errno);
      file.How = Placement::Beside;
      return true;
    case TargetKind::Replaceable: {
      // A link keeps pointing at the new file: the file it names is replaced.
      file.Fd = CreateBeside(slot, true);
      if (file.Fd >= 0) {
        file.How = Placement::Beside;
        slot.Replaces = true;
        return true;
      }
      // A folder that takes no new file: the new bytes wait apart, the old file is opened
      // now (so that a file that cannot be written fails at the start) and written last.
      int beside_errno = errno;
      slot.Target = OpenForWriting(slot.Final, false);
      if (slot.Target < 0) return Fail(file, errno);
      char tried[320];
      file.Fd = CreateNameless(tried, sizeof tried);
      if (file.Fd < 0) {
        // Neither place takes the new bytes: both are said.
        std::snprintf(placing.Reason, sizeof placing.Reason,
                      "its folder takes no new file (%s), and neither does %s for a temporary one (%s)",
                      std::strerror(beside_errno), tried, std::strerror(errno));
        return Fail(file, beside_errno);
      }
      slot.Kept = DuplicateDescriptor(file.Fd);
      if (slot.Kept < 0) {
        int why = errno;
        CloseDescriptor(file.Fd);
        return Fail(file, why);
      }
      file.How = Placement::Apart;
      return true;
    }
    case TargetKind::Itself: break;
  }
  // A device, a FIFO, a dangling link, a file this user may not write: the name itself,
  // whose opening says why it fails.
  file.Fd = OpenForWriting(target, true);
  if (file.Fd < 0) return Fail(file, errno);
  file.How = Placement::Directly;
  return true;
}

PlaceResult PlaceFile(PlacedFile& file) {
  if (file.Slot < 0) {
    Forget(file);
    return PlaceResult::Placed;
  }
  PlacingSlot& slot = placing.Slots[file.Slot];
  PlaceResult result = PlaceResult::Placed;
  int why = 0;
  if (file.How == Placement::Beside) {
    int fresh = OpenTemporaryForReading(slot);
    if (fresh < 0) {
      result = PlaceResult::Failed, why = errno;
    } else if (!FolderInPlace(slot)) {
      // The folder was renamed or removed while the file was written: the name asked
      // for no longer leads to it. Nothing is placed, and the new file goes.
      CloseDescriptor(fresh);
      result = PlaceResult::FolderGone, why = ENOENT;
    } else {
      bool unchanged = slot.Replaces && KeepUnchangedOld(slot.Final, fresh);
      CloseDescriptor(fresh);
      if (!unchanged && !RenameOver(slot)) {
        why = errno;
        result = slot.Replaces ? WriteInPlace(slot, why) : PlaceResult::Failed;
      }
    }
    RemoveTemporary(slot);
  } else if (file.How == Placement::Apart) {
    if (!KeepUnchangedOld(slot.Final, slot.Kept)) {
      if (!CopyOver(slot.Kept, slot.Target))
        result = PlaceResult::Failed, why = errno;
      else if (CloseDescriptor(slot.Target) != 0)
        result = PlaceResult::Failed, why = errno;
      slot.Target = -1;
    }
  }
  Forget(file);
  errno = why;
  return result;
}

void DiscardFile(PlacedFile& file) {
  if (file.Slot >= 0) RemoveTemporary(placing.Slots[file.Slot]);
  Forget(file);
}

const char* PlacedFileReason() { return placing.Reason[0] != '\0' ? placing.Reason : nullptr; }

void DiscardPendingFiles() {
  for (PlacingSlot& slot : placing.Slots) RemoveTemporary(slot);
}

}  // namespace viereck::platform
