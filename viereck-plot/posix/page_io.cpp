// viereck-plot's calls on POSIX systems: descriptors, and the stream in one mapping of
// its own that grows in place where it can (remapped, not copied), so that a long stream
// takes its own size in memory, once; what the reader has passed goes back to the system.
#include "viereck-plot/page_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace viereck::plot {
namespace {

constexpr std::size_t kPage = 4096;
std::size_t Pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

char** ProgramArguments(int&, char** argv) { return argv; }

// A closed standard descriptor would be the next one opened, the page's own file:
// messages of the libraries would go into the page. Each gets /dev/null instead.
bool OpenStandardDescriptors() {
  bool output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) output_closed = true;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return output_closed;
}

int OpenInput(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }
bool IsTerminal(int fd) { return isatty(fd) != 0; }
void CloseInput(int fd) { close(fd); }

bool OutputIsStream(int fd) {
  struct stat in_info {
  }, out_info{};
  return fstat(fd, &in_info) == 0 && fstat(STDOUT_FILENO, &out_info) == 0 && S_ISREG(in_info.st_mode) &&
         in_info.st_dev == out_info.st_dev && in_info.st_ino == out_info.st_ino;
}

long long WriteSome(int fd, const char* bytes, std::size_t length) { return write(fd, bytes, length); }
int SyncFile(int fd) { return fsync(fd); }
int CloseFile(int fd) { return close(fd); }

bool StreamInput::ReadAll(int fd) {
  std::size_t capacity = kPage * 16;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    capacity = Pages(std::min(static_cast<std::size_t>(st.st_size), kLargestStream) + 1);
  if (!Grow(capacity)) return false;
  for (;;) {
    if (size_ == capacity_) {
      if (size_ > kLargestStream) return errno = EFBIG, false;
      if (!Grow(std::min(capacity_ * 2, Pages(kLargestStream + 1)))) return false;
    }
    const ssize_t n = read(fd, base_ + size_, capacity_ - size_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return size_ <= kLargestStream || (errno = EFBIG, false);
    size_ += static_cast<std::size_t>(n);
    if (size_ > kLargestStream) return errno = EFBIG, false;
  }
}

// Its whole pages go back.
void StreamInput::Passed(std::size_t offset) {
  const std::size_t end = offset / kPage * kPage;
  if (end > released_) madvise(base_ + released_, end - released_, MADV_DONTNEED);
  released_ = std::max(released_, end);
}

void StreamInput::Free() {
  if (base_ != nullptr) munmap(base_, capacity_);
  base_ = nullptr;
  size_ = capacity_ = released_ = 0;
}

bool StreamInput::Grow(std::size_t capacity) {
  void* p = base_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : mremap(base_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return errno = ENOMEM, false;
  base_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

}  // namespace viereck::plot
