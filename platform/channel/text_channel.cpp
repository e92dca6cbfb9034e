/*
 * Collects a plot's text in a fixed buffer and passes it in blocks to a port, either one set on
 * the channel or its built-in system port. AssignText stores the name, RewriteText opens its
 * target, TextAppend and TextEndGroup fill and send the buffer, and CloseText sends the rest. The
 * first failure stays in the channel's Error and stops further writing until RewriteText or
 * DiscardText clears it. A separate table, shared by the channels, holds the descriptors that
 * ports report as open.
 */
#include "text_channel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/console/line_edit.h"
#include "platform/core/os_io.h"
#include "platform/files/placed_file.h"
#include "text_port.h"

namespace viereck::platform {
namespace {

// The descriptors the channels hold on files and ports.
struct OpenFiles {
  int Fd[8];
  std::size_t Count;
};
constinit OpenFiles open_files = {};

// Folds only a to z, without the locale; other bytes must match exactly.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void NoteOpen(int fd) {
  if (open_files.Count < sizeof open_files.Fd / sizeof open_files.Fd[0]) open_files.Fd[open_files.Count++] = fd;
}

void NoteClosed(int fd) {
  for (std::size_t i = 0; i < open_files.Count; ++i)
    if (open_files.Fd[i] == fd) {
      // The last entry fills the gap, so the table stays dense but keeps no order.
      open_files.Fd[i] = open_files.Fd[--open_files.Count];
      return;
    }
}

// OsTextPort notes only descriptors it opened itself, so standard output is not looked at here.
bool WrittenByTextChannel(const char* path) {
  for (std::size_t i = 0; i < open_files.Count; ++i)
    if (NamesOpenFile(path, open_files.Fd[i])) return true;
  return false;
}

int OldPlatformError(int errno_value, int fallback) {
  switch (errno_value) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
#ifdef EDQUOT
    case EDQUOT:
#endif
    case ENOSPC:
    case EFBIG: return kDiskWriteError;
    default: return fallback;
  }
}

// The whole name must match: "com1" is the serial port, but "COM1.plt" and "./com1" are files.
TextTarget TargetOf(std::string_view name) {
  if (name.empty()) return TextTarget::StandardOutput;
  if (SameLetters(name, "COM1")) return TextTarget::SerialPort;
  if (SameLetters(name, "LPT1")) return TextTarget::ParallelPort;
  return TextTarget::File;
}

bool WindowsDeviceName(std::string_view name) {
  std::size_t last = name.find_last_of("\\/:");
  if (last != std::string_view::npos) name.remove_prefix(last + 1);
  // Cuts at the first dot, so "out/nul.tar.gz" leaves "nul" and counts as a device.
  name = name.substr(0, name.find('.'));
  // Windows drops blanks at the end of the base name: "con .plt" is the console too.
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (SameLetters(name, device)) return true;
  if (name.size() < 4) return false;
  std::string_view stem = name.substr(0, 3), number = name.substr(3);
  if (!SameLetters(stem, "COM") && !SameLetters(stem, "LPT")) return false;
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\u00b9" || number == "\u00b2" || number == "\u00b3";  // COM¹, LPT², ...
}

void AssignText(TextChannel& channel, std::string_view name) {
  // A character whose bytes are not all there is no part of a file name.
  channel.GivenLength = WholeCharacters(name, name.size());
  std::size_t length = WholeCharacters(name, TextChannel::kNameCapacity);
  std::memcpy(channel.Name, name.data(), length);
  channel.Name[length] = '\0';
}

namespace {

// Port must not change while the channel is open, or the close would go to a port that was not
// opened.
TextPort& PortOf(TextChannel& channel) {
  return channel.Port != nullptr ? *channel.Port : static_cast<TextPort&>(channel.Os);
}

void WriteBuffer(TextChannel& channel) {
  std::size_t count = channel.Count;
  // Emptied before the write: bytes of a failed write are dropped, and CloseText does not send
  // them again.
  channel.Count = 0;
  if (count == 0 || channel.Error != 0) return;
  channel.Error = PortOf(channel).Write(channel.Buffer, count);
}

}  // namespace

namespace {

void Say(const char* line) { WriteAll(kStandardError, line, std::strlen(line)); }

// 0, or the number of a name the channel does not take, said with its reason.
int RefusedName(const TextChannel& channel) {
  char line[400];
  if (channel.GivenLength > TextChannel::kNameCapacity) {
    std::snprintf(line, sizeof line, "viereck: the plot file's name is too long (%zu bytes, at most %zu): %s...\n",
                  channel.GivenLength, TextChannel::kNameCapacity, channel.Name);
    Say(line);
    return kPathNotFound;
  }
  // A bare "COM1" passes as a port, while "COM1.plt" is a file target with a device's base name
  // and is refused.
  if (kDeviceNamesInEveryFolder && TargetOf(channel.Name) == TextTarget::File && WindowsDeviceName(channel.Name)) {
    std::snprintf(line, sizeof line,
                  "viereck: %s is the name of a device of Windows, not of a file; the plot needs another name\n",
                  channel.Name);
    Say(line);
    return kAccessDenied;
  }
  return 0;
}

}  // namespace

int RewriteText(TextChannel& channel) {
  // Closing comes first because it still sends buffered text to the old target. Its error takes
  // precedence in the result, even when the new target then opens; IsOpen tells whether it did.
  int closing = channel.IsOpen ? CloseText(channel) : 0;
  channel.Error = 0;
  channel.Count = 0;
  TextPort& port = PortOf(channel);
  int error = RefusedName(channel);
  if (error != 0) return closing != 0 ? closing : error;
  error = port.Open(TargetOf(channel.Name), channel.Name);
  if (error == 0) {
    channel.IsOpen = true;
    channel.TakesGroups = port.TakesGroups();
  }
  return closing != 0 ? closing : error;
}

void TextAppend(TextChannel& channel, std::string_view text) {
  if (!channel.IsOpen) {
    if (channel.Error == 0) channel.Error = kFileNotOpen;
    return;
  }
  while (!text.empty() && channel.Error == 0) {
    std::size_t n = std::min(text.size(), TextChannel::kBufferCapacity - channel.Count);
    std::memcpy(channel.Buffer + channel.Count, text.data(), n);
    channel.Count += n;
    text.remove_prefix(n);
    // A full buffer goes out at once, so each round has room and long text passes through in
    // pieces.
    if (channel.Count == TextChannel::kBufferCapacity) WriteBuffer(channel);
  }
}

int TextEndGroup(TextChannel& channel) {
  // Other targets keep the group buffered until the buffer fills or the channel closes, so a
  // result of 0 does not mean the text was written.
  if (channel.IsOpen && channel.TakesGroups) WriteBuffer(channel);
  return channel.Error;
}

int CloseText(TextChannel& channel) {
  if (!channel.IsOpen) return kFileNotOpen;
  WriteBuffer(channel);
  // The port is closed even after a failed write; the result is the first error since RewriteText.
  PortOf(channel).Close();
  channel.IsOpen = false;
  return channel.Error;
}

// Drops the buffered text unwritten, unlike CloseText; blocks already sent stay at the target.
void DiscardText(TextChannel& channel) {
  if (channel.IsOpen) PortOf(channel).Close();
  channel.IsOpen = false;
  channel.Count = 0;
  channel.Error = 0;
}

}  // namespace viereck::platform
