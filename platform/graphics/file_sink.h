// A file the graphics drivers write: opened in one place, written whole or not at all.
// A regular file takes its name only at PlaceDriverFile, when it is complete; until
// then the old file stays as it was, and the exit hooks remove the unfinished one.
#pragma once

#include <cstddef>
#include <string_view>

#include "graph_driver.h"

namespace viereck::platform {

// Opens `path` for writing, anew; on failure says why, naming the driver. The plot
// file's own name is refused.
int CreateDriverFile(const char* driver, std::string_view path, DriverFailure& why);
// Writes everything to the driver's file, after what the console holds when the file
// is standard output's own; false when the file cannot take it.
bool WriteDriverFile(int fd, const char* bytes, std::size_t length);
// After the driver has closed the file it wrote completely: puts it in place of the
// old one. False when the new bytes could not be written; a picture that may not take
// the old file's place is said on standard error, and the run goes on.
bool PlaceDriverFile();

}  // namespace viereck::platform
