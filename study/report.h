// The results report: 24 German lines on the console, then a line read and discarded.
#pragma once

namespace viereck::study {

void WriteReport();

}  // namespace viereck::study
