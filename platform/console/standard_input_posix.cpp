/*
 * Reads standard input without waiting, by a poll with zero timeout before the read, and fills any
 * of descriptors 0 to 2 that came closed.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "standard_input.h"

namespace viereck::platform {

InputHandle StandardInputHandle() { return STDIN_FILENO; }

long ReadStandardInput(char* into, std::size_t room) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return 0;  // nothing yet, or a signal
  // `room` must be above 0, since a read of 0 bytes counts as the end below. A hang-up also wakes
  // the poll, so the read gets to find it.
  ssize_t n = read(STDIN_FILENO, into, room);
  if (n > 0) return static_cast<long>(n);
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) return -1;
  return 0;
}

std::size_t StandardInputWaiting(std::size_t limit) {
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) return limit;
  std::size_t n = waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
  return n < limit ? n : limit;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

void GuardStandardDescriptors() {
  // Upward order matters: once 0 is occupied, a closed 1 is the lowest free number.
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
