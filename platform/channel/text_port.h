// Between the portable text channel and the operating system's side of it (the
// system's text_port.cpp): the old platform's error numbers, and the
// record of the files and ports the channels hold open.
#pragma once

namespace viereck::platform {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 103;
constexpr int kDeviceNotReady = 152;
constexpr int kDeviceWriteFault = 160;

// A descriptor a channel has opened on a file or a port, and the same given up, so that
// WrittenByTextChannel can tell another writer of the run that a name is one of them.
void NoteOpen(int fd);
void NoteClosed(int fd);

}  // namespace viereck::platform
