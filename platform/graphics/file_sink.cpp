// The files the png and trace drivers write, placed by the file placer: a picture file
// takes its name only when it is complete, so that a run stopped by Ctrl-C, a signal, a
// full disk or a file size limit leaves the old file as it stood and no temporary file
// behind. Standard output's own file is written through standard output, at its offset,
// after what the console holds; the plot file's own name, and the file on standard input
// or standard error, are refused, as the picture would take their place.
#include "file_sink.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/channel/text_channel.h"
#include "platform/console/console.h"
#include "platform/core/os_io.h"
#include "platform/core/runtime_error.h"
#include "platform/files/placed_file.h"

namespace viereck::platform {
namespace {

struct DriverFile {
  int Fd;             // the driver's descriptor, -1 when none
  bool SharesOutput;  // a duplicate of standard output
  bool HookAdded;
  const char* Driver;  // the driver's name, for what is said at placing
  PlacedFile Placed;
};
constinit DriverFile file = {-1, false, false, "", {}};
// The file's name; apart from the state, whose descriptor is -1 at start, so that it
// lies in .bss and not in the program's file.
constinit char file_name[PATH_MAX] = {};

// "input" when `name` is the file or pipe on standard input, "error" when it is the
// regular file on standard error (however named: /dev/stderr, /proc/self/fd/0, the file
// redirected in): a picture there would replace the keys or the log, or be read as
// keys. A terminal, or a pipe on standard error, is written directly, as any device.
const char* OwnStreamNamed(const char* name) {
  struct stat info {};
  if (stat(name, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) return nullptr;
  if (NamesOpenFile(name, STDIN_FILENO)) return "input";
  if (S_ISREG(info.st_mode) && NamesOpenFile(name, STDERR_FILENO)) return "error";
  return nullptr;
}

}  // namespace

int CreateDriverFile(const char* driver, std::string_view path, DriverFailure& why) {
  DiscardFile(file.Placed);
  file.Fd = -1;
  file.SharesOutput = false;
  file.Driver = driver;
  if (path.empty()) {
    Explain(why, "%s: a file name is needed, as in %s:picture", driver, driver);
    return -1;
  }
  if (path.size() >= sizeof file_name) {
    Explain(why, "%s: the file name is too long (%zu characters, at most %zu)", driver, path.size(),
            sizeof file_name - 1);
    return -1;
  }
  std::memcpy(file_name, path.data(), path.size());
  file_name[path.size()] = '\0';
  if (!file.HookAdded) {
    AddExitHook(DiscardPendingFiles);
    file.HookAdded = true;
  }
  if (SameFileAsStandardOutput(file_name)) {
    ConsoleFlush();  // what the console holds comes first
    file.SharesOutput = true;
    file.Fd = DuplicateStandardOutput();
  } else if (const char* stream = OwnStreamNamed(file_name)) {
    Explain(why, "%s: cannot create %s: it is the program's standard %s; the picture needs a name of its own", driver,
            file_name, stream);
    return -1;
  } else if (WrittenByTextChannel(file_name)) {
    Explain(why, "%s: cannot create %s: the plot is written to it; the picture needs a name of its own", driver,
            file_name);
    return -1;
  } else if (CreatePlacedFile(file_name, file.Placed)) {
    file.Fd = file.Placed.Fd;
  }
  if (file.Fd < 0) {
    const char* reason = PlacedFileReason();
    Explain(why, "%s: cannot create %s: %s", driver, file_name, reason != nullptr ? reason : std::strerror(errno));
  }
  return file.Fd;
}

bool PlaceDriverFile() {
  file.Fd = -1;
  file.SharesOutput = false;
  switch (PlaceFile(file.Placed)) {
    case PlaceResult::Placed: return true;
    case PlaceResult::Failed: return false;
    case PlaceResult::Refused:
    case PlaceResult::FolderGone: break;
  }
  // The picture is complete but may not take the old file's place, or its folder has
  // gone: that is said, and the run goes on to its report.
  char said[PATH_MAX + 160];
  if (errno == ENOENT)
    std::snprintf(said, sizeof said, "%s: the picture cannot be put at %s: its folder was moved or removed meanwhile",
                  file.Driver, file_name);
  else
    std::snprintf(said, sizeof said, "%s: the picture cannot replace %s: %s", file.Driver, file_name,
                  std::strerror(errno));
  SayOnError("viereck: %s\n", said);
  return true;
}

bool WriteDriverFile(int fd, const char* bytes, std::size_t length) {
  if (file.SharesOutput && fd == file.Fd) ConsoleFlush();
  return WriteAll(fd, bytes, length);
}

}  // namespace viereck::platform
