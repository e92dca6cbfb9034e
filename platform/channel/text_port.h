// Between the portable text channel and the operating system's side of it (the
// system's text_port.cpp): the old platform's error numbers, and the
// record of the files and ports the channels hold open.
#pragma once

#include <cstddef>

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

// The system's calls for a channel (its text_port.cpp), for os_text_port.cpp. Each that
// returns a number returns 0 or the old platform's error number.

// Standard output is written in groups: it is no file (a terminal, a pipe).
bool StandardOutputTakesGroups();
// Creates or empties the file `name` for writing, into `fd`; a FIFO typed as the name
// does not hold the run until a reader comes. The file of the program's own standard
// input or error is refused (5), with the reason on standard error.
int OpenTextFile(const char* name, int& fd);
// True when `fd` is a character device (a port's kind of file).
bool IsTextDevice(int fd);
// Opens the port at `path` for writing, into `fd`: never created, and not waiting for
// a reader or a carrier; writes afterwards wait for the device as usual.
int OpenTextPort(const char* path, int& fd);
// Writes all of `bytes`; a port's failures have a port's numbers.
int WriteTextBytes(int fd, const char* bytes, std::size_t length, bool port);
void CloseTextFile(int fd);
// True where the system opens CON, NUL, COM2 and the rest (WindowsDeviceName) as
// devices in every folder: a plot file of such a name is refused.
extern const bool kDeviceNamesInEveryFolder;

}  // namespace viereck::platform
