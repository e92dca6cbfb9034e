// The drivers that show nothing: offscreen keeps the surface in memory only, trace
// writes each drawing call as a line to a file.
#include <unistd.h>

#include <cstring>

#include "file_sink.h"
#include "graph_driver.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {
namespace {

bool OpenOffscreen(std::string_view, DriverFailure&) { return true; }
void CloseOffscreen(const Surface&) {}

struct TraceState {
  int Fd;
  // Bytes of Buffer still waiting to be written, at most 4,096.
  std::size_t Length;
  char Buffer[4096];
};
constinit TraceState trace = {};

void FlushTrace() {
  std::size_t length = trace.Length;
  // Reset before the write, so the buffer counts as empty even when the write fails.
  trace.Length = 0;
  if (!WriteDriverFile(trace.Fd, trace.Buffer, length)) RunError(101, "GraphTrace");
}

bool OpenTrace(std::string_view path, DriverFailure& why) {
  trace.Length = 0;
  trace.Fd = CreateDriverFile("trace", path, why);
  return trace.Fd >= 0;
}

void NoteTrace(std::string_view line) {
  // The 1 is the newline: with 4,090 bytes waiting, a line of 5 still fits exactly, one of 6
  // flushes first.
  if (trace.Length + line.size() + 1 > sizeof trace.Buffer) FlushTrace();
  // Only a line over 4,095 bytes is cut, and the check above has then already flushed, so it
  // starts at offset 0.
  if (line.size() + 1 > sizeof trace.Buffer) line = line.substr(0, sizeof trace.Buffer - 1);
  std::memcpy(trace.Buffer + trace.Length, line.data(), line.size());
  trace.Length += line.size();
  trace.Buffer[trace.Length++] = '\n';
}

void CloseTrace(const Surface&) {
  FlushTrace();
  // The descriptor is closed before the file is placed; a failed close skips the placing.
  if (close(trace.Fd) != 0 || !PlaceDriverFile()) RunError(101, "GraphTrace");
  trace.Fd = -1;
}

}  // namespace

const GraphDriver kOffscreenDriver = {.Name = "offscreen", .Open = OpenOffscreen, .Close = CloseOffscreen};
const GraphDriver kTraceDriver = {.Name = "trace", .Open = OpenTrace, .Note = NoteTrace, .Close = CloseTrace};

}  // namespace viereck::platform
