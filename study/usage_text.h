// The lines of the usage that differ between systems: the window's driver and where the
// exit codes and the plotting build are explained, each in the system's usage_text.cpp
// (study/posix/, study/windows/; the web build takes posix/'s).
#pragma once

namespace viereck::study {

// The line for VIERECK_GRAPHICS=window.
extern const char kUsageWindow[];
// The heading of the exit codes, naming where they are explained.
extern const char kUsageExitCodes[];
// The paragraph on the plotting program and where its page is explained.
extern const char kUsagePlottingBuild[];

}  // namespace viereck::study
