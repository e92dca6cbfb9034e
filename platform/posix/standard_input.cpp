/*
 * Polls and reads standard input straight from its descriptor, asks the terminal about itself, and
 * passes window size changes to one callback. AwaitStandardInput does the waiting;
 * ReadStandardInput polls without waiting and takes what is there. size_watch links
 * WatchTerminalSize with the SIGWINCH handler, which runs the callback inside the signal.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/console.h"
#include "platform/console/standard_input.h"

namespace viereck::platform {

InputHandle StandardInputHandle() { return STDIN_FILENO; }

// Returns the byte count, 0 for nothing yet, or -1 at the end of input or on a lasting error. room
// must not be 0: that read would look like the end.
long ReadStandardInput(char* into, std::size_t room) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return 0;  // nothing yet, or a signal
  ssize_t n = read(STDIN_FILENO, into, room);
  if (n > 0) return static_cast<long>(n);
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) return -1;
  return 0;
}

// With a limit of 16, 5 waiting bytes give 5 and 40 give 16.
std::size_t StandardInputWaiting(std::size_t limit) {
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) return limit;
  std::size_t n = waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
  return n < limit ? n : limit;
}

bool AwaitStandardInput(int timeout_ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&fd, 1, timeout_ms);
  return ready > 0 || (ready < 0 && errno == EINTR);  // a signal: the caller looks again
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool TerminalArea(int& columns, int& rows, int& pixels_x, int& pixels_y) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  pixels_x = size.ws_xpixel;
  pixels_y = size.ws_ypixel;
  return true;
}

namespace {

struct SizeWatch {
  void (*Resized)();
  struct sigaction Previous;
  bool Watching;
};
constinit SizeWatch size_watch = {};

void OnResize(int) {
  if (size_watch.Resized != nullptr) size_watch.Resized();
}

}  // namespace

void WatchTerminalSize(void (*resized)()) {
  size_watch.Resized = resized;
  // Previous is saved only when a watch begins; a later callback just replaces the pointer, or
  // OnResize would be saved as its own predecessor.
  if (resized != nullptr && !size_watch.Watching) {
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &size_watch.Previous);
    size_watch.Watching = true;
  } else if (resized == nullptr && size_watch.Watching) {
    sigaction(SIGWINCH, &size_watch.Previous, nullptr);
    size_watch.Watching = false;
  }
}

void DropTerminalOutput() { tcflush(STDOUT_FILENO, TCOFLUSH); }

// A closed descriptor from 0 to 2 would go to the next file opened, which could then receive the
// program's output.
void GuardStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    int opened = open("/dev/null", O_RDONLY);
    if (opened != fd && opened >= 0) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace viereck::platform
