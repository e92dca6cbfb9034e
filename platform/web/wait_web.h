#pragma once

namespace viereck::platform {

// True when standard input has bytes to read (or a read would not hold the page);
// false when `timeout_ms` passed first. A timeout of -1 waits for as long as it takes.
bool WaitForStandardInput(int timeout_ms);

}  // namespace viereck::platform
