// viereck-plot's calls on Windows: the arguments from the wide command line and the
// stream opened by its UTF-16 name, so that "Łódź.plt" is the file the user named; the
// page's bytes go out as they are, no CR added; the stream is read whole.
#include "viereck-plot/page_io.h"

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/file_identity.h"
#include "platform/windows/wide_text.h"

namespace viereck::plot {

char **ProgramArguments(int &argc, char **argv) {
  static std::vector<std::string> texts;
  static std::vector<char *> pointers;
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return argv;
  for (int i = 0; i < count; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the NUL
    texts.push_back(std::move(text));
  }
  LocalFree(wide);
  for (std::string &text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  return pointers.data();
}

// The C runtime opens what it lacks itself; the page's bytes go out without a CR added.
bool OpenStandardDescriptors() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  return false;
}

int OpenInput(const char *path) {
  HANDLE file = platform::CreateFileUtf8(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = platform::ErrnoOf(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    errno = EMFILE;
  }
  return fd;
}

bool IsTerminal(int fd) { return _isatty(fd) != 0; }
void CloseInput(int fd) { _close(fd); }

// fstat has no inode here: the file system's own numbers of the two files tell.
bool OutputIsStream(int fd) {
  const auto in = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return in != INVALID_HANDLE_VALUE && GetFileType(in) == FILE_TYPE_DISK && GetFileType(out) == FILE_TYPE_DISK &&
         platform::SameFile(in, out);
}

long long WriteSome(int fd, const char *bytes, std::size_t length) {
  return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(length, 1u << 30)));
}
int SyncFile(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }

bool StreamInput::ReadAll(int fd) {
  char block[1 << 16];
  for (;;) {
    const int n = _read(fd, block, sizeof block);
    if (n < 0) return false;
    if (n == 0) return true;
    const std::size_t more = static_cast<std::size_t>(n);
    if (size_ + more > kLargestStream) return errno = EFBIG, false;
    if (size_ + more > capacity_ && !Grow(std::max(capacity_ * 2, size_ + more))) return false;
    std::memcpy(base_ + size_, block, more);
    size_ += more;
  }
}

// Windows keeps the whole stream until it is freed.
void StreamInput::Passed(std::size_t) {}

void StreamInput::Free() {
  std::free(base_);
  base_ = nullptr;
  size_ = capacity_ = released_ = 0;
}

bool StreamInput::Grow(std::size_t capacity) {
  void *p = std::realloc(base_, capacity);
  if (p == nullptr) return errno = ENOMEM, false;
  base_ = static_cast<char *>(p);
  capacity_ = capacity;
  return true;
}

}  // namespace viereck::plot
