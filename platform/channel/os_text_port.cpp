// The operating system's side of one channel, the same on every system: which target
// is written how, a port opened at its first write, standard output shared with the
// console. The calls themselves are the system's (text_port.h).
#include "platform/channel/text_channel.h"
#include "platform/channel/text_port.h"
#include "platform/console/console.h"
#include "platform/core/run_environment.h"

namespace viereck::platform {
namespace {

constexpr int kStandardOutput = 1;

bool IsPort(TextTarget target) { return target == TextTarget::SerialPort || target == TextTarget::ParallelPort; }

}  // namespace

int OsTextPort::Open(TextTarget target, const char* name) {
  target_ = target;
  fd_ = -1;
  shares_output_ = false;
  device_ = false;
  // A name for the file standard output already writes (/dev/stdout, or the file the
  // output is redirected into) goes through standard output, at its offset: opened
  // anew it would be emptied and overwritten by two writers.
  if (target == TextTarget::File && SameFileAsStandardOutput(name)) target_ = target = TextTarget::StandardOutput;
  switch (target) {
    case TextTarget::StandardOutput:
      // A redirection into a file is written in blocks like a file.
      takes_groups_ = StandardOutputTakesGroups();
      fd_ = kStandardOutput;
      shares_output_ = true;
      return 0;
    case TextTarget::SerialPort:
    case TextTarget::ParallelPort:
      port_path_ = target == TextTarget::SerialPort ? Environment().Com1Path : Environment().Lpt1Path;
      takes_groups_ = true;
      return 0;
    case TextTarget::File: break;
  }
  takes_groups_ = false;
  int error = OpenTextFile(name, fd_);
  if (error != 0) return error;
  NoteOpen(fd_);
  // A device typed as the name (a serial adapter, a printer, /dev/full) is written as
  // the ports are: each write group at its end, a failure a device's fault.
  takes_groups_ = device_ = IsTextDevice(fd_);
  return 0;
}

bool OsTextPort::TakesGroups() const { return takes_groups_; }

int OsTextPort::Write(const char* bytes, std::size_t length) {
  bool port = IsPort(target_);
  if (port && fd_ < 0) {
    // A port is never created: a missing one is a device that is not there. A plain
    // file in its place holds the one stream of this run, unless it is standard
    // output's file, which is written where it stands.
    if (SameFileAsStandardOutput(port_path_)) {
      fd_ = kStandardOutput;
      shares_output_ = true;
    } else {
      int error = OpenTextPort(port_path_, fd_);
      if (error != 0) return error;
      NoteOpen(fd_);
    }
  }
  if (fd_ < 0) return kFileNotOpen;
  // Standard output is shared with the console: what the console holds goes first.
  if (shares_output_) ConsoleFlush();
  return WriteTextBytes(fd_, bytes, length, port || device_);
}

void OsTextPort::Close() {
  // Standard output stays with the console.
  if (fd_ >= 0 && !shares_output_) {
    NoteClosed(fd_);
    CloseTextFile(fd_);
  }
  fd_ = -1;
  shares_output_ = false;
}

}  // namespace viereck::platform
