// Placeholder until the graphics screen lands: every operation does nothing.
#include "platform/graph.h"

namespace viereck::platform {
void DetectGraph(int16_t& driver, int16_t& mode) { driver = 9; mode = 2; }
// Leaves driver and mode as the caller set them.
void InitGraph(int16_t&, int16_t&, std::string_view) {}
// The highest column, not the width: 640 columns are numbered 0 to 639.
int16_t GetMaxX() { return 639; }
int16_t GetMaxY() { return 479; }
// Equal numbers make x / y exactly 1, so lengths scaled by it stay unchanged.
void GetAspectRatio(uint16_t& x, uint16_t& y) { x = 10000; y = 10000; }
void ClearDevice() {}
void MoveTo(int16_t, int16_t) {}
void LineTo(int16_t, int16_t) {}
void Line(int16_t, int16_t, int16_t, int16_t) {}
void SetColor(int16_t) {}
void SetLineStyle(uint16_t, uint16_t, uint16_t) {}
void OutTextXY(int16_t, int16_t, std::string_view) {}
void CloseGraph() {}
}  // namespace viereck::platform
