// The page into a file placed whole, or into an open descriptor.
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/placed_file.h"
#include "viereck-plot/page_canvas.h"
#include "viereck-plot/page_io.h"
#include "viereck-plot/page_writer.h"

namespace viereck::plot {
namespace {

// The bytes to a descriptor; the first failure's errno is kept.
class FdOutput final : public PageOutput {
 public:
  // The descriptor is borrowed: the caller opened it and closes it.
  explicit FdOutput(int fd) : fd_(fd) {}
  // A descriptor may take only part of the bytes: if 600 of 1000 are written, the loop goes on
  // with the remaining 400. An interrupted write is tried again.
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const auto n = WriteSome(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        errno_ = errno;
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  int Errno() const { return errno_; }

 private:
  int fd_;
  int errno_ = 0;
};

std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// When a write failed, the saved errno replaces the text from RenderPage, which learns from the
// output only that it failed, not why.
bool Render(const StreamReading& reading, int fd, PageFormat format, int dpi, std::string& error) {
  FdOutput out(fd);
  if (RenderPage(reading, format, dpi, out, error)) return true;
  if (out.Errno() != 0) error = Reason("write", out.Errno());
  return false;
}

}  // namespace

bool WritePage(const StreamReading& reading, const std::string& path, PageFormat format, int dpi, std::string& error) {
  platform::PlacedFile file;
  if (!platform::CreatePlacedFile(path.c_str(), file)) {
    // The placing code's own reason comes first; errno explains the failure only when there is
    // none.
    const char* reason = platform::PlacedFileReason();
    error = reason != nullptr ? reason : std::strerror(errno);
    return false;
  }
  bool ok = Render(reading, file.Fd, format, dpi, error);
  // A device or a FIFO takes no fsync; a file's page is on the disk before it is placed.
  if (ok && SyncFile(file.Fd) != 0 && errno != EINVAL && errno != EROFS) {
    error = Reason("write", errno);
    ok = false;
  }
  // The file is closed even after a failure, but a close error is reported only if nothing failed
  // before, so the first reason stays. Some file systems report a failed write only here.
  if (CloseFile(file.Fd) != 0 && ok) {
    error = Reason("write", errno);
    ok = false;
  }
  // An incomplete page never gets as far as PlaceFile, which would put it under the requested
  // name.
  if (!ok) {
    platform::DiscardFile(file);
    return false;
  }
  // Only Placed returns from inside the switch; the other results set `error` and fall out to the
  // false below.
  switch (platform::PlaceFile(file)) {
    case platform::PlaceResult::Placed: return true;
    case platform::PlaceResult::Refused: error = Reason("the page there may not be replaced", errno); break;
    case platform::PlaceResult::Failed: error = Reason("write", errno); break;
    case platform::PlaceResult::FolderGone: error = "its folder was moved or removed while the page was written"; break;
  }
  return false;
}

// No sync, close or placing here: the descriptor stays the caller's, and after a failure the bytes
// already written remain there.
bool WritePageTo(const StreamReading& reading, int fd, PageFormat format, int dpi, std::string& error) {
  return Render(reading, fd, format, dpi, error);
}

}  // namespace viereck::plot
