// What viereck-plot asks of the operating system: its arguments, the standard
// descriptors, the stream read whole and the page's bytes written, each system's in its
// page_io.cpp (viereck-plot/posix/, viereck-plot/windows/). Names are UTF-8 throughout.
#pragma once

#include <cstddef>
#include <string_view>

namespace viereck::plot {

// A plot of viereck is a few kilobytes; this only keeps a wrong file from filling memory.
constexpr std::size_t kLargestStream = std::size_t{256} << 20;

// The arguments as the user typed them, in UTF-8 (Windows hands main its arguments in
// the ANSI code page, which has no "Łódź"). They live until the end of the run.
char** ProgramArguments(int& argc, char** argv);

// Makes the standard descriptors ready before anything is opened; true when standard
// output was closed at the start, so that nothing written there would arrive.
bool OpenStandardDescriptors();

// The stream named `path`, open for reading and not inherited: a descriptor, or -1 with
// errno set.
int OpenInput(const char* path);
bool IsTerminal(int fd);
void CloseInput(int fd);
// True when standard output is the regular file open as `fd`: a page written there
// would be drawn into its own stream.
bool OutputIsStream(int fd);

// The page's writes: some of the bytes (how many, or -1 with errno set), the file's bytes
// on the disk, and the closing; 0 or -1 with errno set.
long long WriteSome(int fd, const char* bytes, std::size_t length);
int SyncFile(int fd);
int CloseFile(int fd);

// The whole stream, held in memory as the reader goes through it.
class StreamInput {
 public:
  StreamInput() = default;
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;
  ~StreamInput() { Free(); }

  // Reads `fd` to its end; false with errno set (EFBIG above kLargestStream, ENOMEM).
  bool ReadAll(int fd);
  std::string_view Bytes() const { return {base_, size_}; }
  // The reader will not look before `offset` again: the system may take that memory back.
  void Passed(std::size_t offset);
  void Free();

 private:
  bool Grow(std::size_t capacity);

  char* base_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0, released_ = 0;
};

}  // namespace viereck::plot
