// The start and the end of the picture on the graphics screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/real.h"

namespace viereck::plot {

struct GraphicsState {
  int16_t GraphDriver;  // replaced by the detected driver
  int16_t GraphMode;    // replaced by the detected mode
  char DriverPath[256];
  int16_t MaxX;      // 639 on a 640 by 480 screen
  int16_t MaxY;      // 479 on a 640 by 480 screen
  Real AspectRatio;  // pixel width over height, 1.0 for square pixels
};
const GraphicsState& Graphics();

void StartGraphics(int16_t driver, int16_t mode, std::string_view path);
void StartGraphicsAuto(std::string_view path);
// Drops keys typed ahead, then waits for one key.
void WaitForKey();
// Plotter end, the end mark in colour 8, the key wait, CloseGraph.
void EndPicture();

}  // namespace viereck::plot
