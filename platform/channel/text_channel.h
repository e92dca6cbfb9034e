// Text output channels: a name bound to a file, a port or standard output, written in
// write groups of pieces. A file takes blocks of 128 characters (when the buffer is full
// and at closing); a port, a terminal or a pipe takes each group at its end. Failures
// are the old platform's numbers: 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 101 disk write error, 103 file not open, 152 device not
// ready, 160 device write fault. After a failure the channel writes nothing more.
// Nothing is waited for at an opening (a FIFO nobody reads is not ready), and a name
// for standard output's own file writes through standard output, at its offset. A name
// longer than the channel holds is refused whole, never cut: a cut name could be an
// older plot's file, read afterwards as this run's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace viereck::platform {

// "" standard output; "COM1" and "Lpt1" (in any case) the ports, whose paths come from
// VIERECK_COM1 (else /dev/ttyS0) and VIERECK_LPT1 (else /dev/lp0); anything else a file.
enum class TextTarget : uint8_t { StandardOutput, File, SerialPort, ParallelPort };
TextTarget TargetOf(std::string_view name);

// Where a channel's characters go. The operating system's by default; a test may put
// its own in place (a memory channel).
class TextPort {
 public:
  // 0 or the error number. A port's device is opened only at its first write, as on the
  // old platform, where opening a port never fails.
  virtual int Open(TextTarget target, const char* name) = 0;
  // True when each write group goes out at its end; false for blocks of 128.
  virtual bool TakesGroups() const = 0;
  // Hands over all of it in one write: 0 or the error number.
  virtual int Write(const char* bytes, std::size_t length) = 0;
  virtual void Close() = 0;

 protected:
  ~TextPort() = default;
};

// The operating system's side of one channel.
class OsTextPort final : public TextPort {
 public:
  int Open(TextTarget target, const char* name) override;
  bool TakesGroups() const override;
  int Write(const char* bytes, std::size_t length) override;
  void Close() override;

 private:
  int fd_ = -1;
  TextTarget target_ = TextTarget::File;
  bool takes_groups_ = false;
  bool shares_output_ = false;  // fd_ is standard output's own, never closed here
  bool device_ = false;         // a typed name that is a device: written as a port is
  const char* port_path_ = "";  // the run's environment holds it
};

// True for a name Windows takes as a device in every folder: CON, PRN, AUX, NUL, COM1
// to COM9 and LPT1 to LPT9 (also with the superscript digits 1 to 3), in any case, with
// or without an extension, in the path's last part. "COM1" and "Lpt1" themselves are
// the channel's ports (TargetOf), not files.
bool WindowsDeviceName(std::string_view name);

struct TextChannel {
  static constexpr std::size_t kNameCapacity = 79;
  static constexpr std::size_t kBufferCapacity = 128;
  char Name[kNameCapacity + 1];  // the bound name, NUL-terminated
  std::size_t GivenLength;       // the name's length as given: above kNameCapacity, it is refused
  TextPort* Port;                // nullptr: the operating system's (Os)
  OsTextPort Os;
  bool IsOpen;
  bool TakesGroups;
  int Error;  // first failure since opening; nothing more is written
  char Buffer[kBufferCapacity];
  std::size_t Count;
};

// Binds `name`; a UTF-8 character left incomplete at its end is dropped. A name of more
// than 79 bytes is kept as too long. The channel must be closed.
void AssignText(TextChannel& channel, std::string_view name);
// Opens for writing (a file is emptied or created), closing an open channel first
// (flushed). Returns 0 or the error number of the closing or the opening. A name too
// long (3, path not found) or, on Windows, a device's name given as a file's (5, access
// denied) is refused with the reason on standard error.
int RewriteText(TextChannel& channel);
// A piece of the present write group; a full buffer is written at once.
void TextAppend(TextChannel& channel, std::string_view text);
// The end of a write group: hands a group-taking channel its characters. Returns 0 or
// the first error number since the channel was opened.
int TextEndGroup(TextChannel& channel);
// Writes what is collected and closes. Returns 0 or the error number.
int CloseText(TextChannel& channel);
// Closes without writing anything (tests put a channel back to its start).
void DiscardText(TextChannel& channel);

// The old platform's number for errno, `fallback` when the table has none.
int OldPlatformError(int errno_value, int fallback);

// True when `path` names the file open on standard output (same device and inode).
bool SameFileAsStandardOutput(const char* path);

// True when `path` names a file or a port's node that a channel has open (same device
// and inode): the plot file, say, given again as a picture file's name.
bool WrittenByTextChannel(const char* path);

}  // namespace viereck::platform
