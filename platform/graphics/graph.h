// The graphics screen: a 640 by 480 surface of colour numbers of the standard 16-colour
// palette, with a current position, a drawing colour, a line style and an 8 by 8 font.
// A driver shows the surface (window, terminal, PNG file, trace, memory), chosen by the
// environment variable VIERECK_GRAPHICS: auto (the default), window, terminal, png:FILE,
// trace:FILE, offscreen or none.
#pragma once

#include <cstdint>
#include <string_view>

namespace viereck::platform {

enum Colors : int16_t { Black = 0, Green = 2, LightGray = 7, DarkGray = 8, White = 15 };
enum LineStyles : uint16_t { SolidLn = 0, DottedLn = 1, UserBitLn = 4 };

// The VGA's 640 by 480 mode, or no hardware (driver -2) under VIERECK_GRAPHICS=none.
void DetectGraph(int16_t& driver, int16_t& mode);
// Enters graphics mode: colour 15, solid lines, default font, left-top text, (0, 0).
// The result is not reported; a failed start leaves the device idle.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
int16_t GetMaxX();
int16_t GetMaxY();
void GetAspectRatio(uint16_t& x, uint16_t& y);
// Drawing while no graphics mode is active writes "BGI Error: Graphics not initialized
// (use InitGraph)" and ends the program with exit code 1.
void ClearDevice();
void MoveTo(int16_t x, int16_t y);
void LineTo(int16_t x, int16_t y);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetColor(int16_t color);
// Lines are one pixel wide whatever the thickness; UserBitLn draws `pattern`.
void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness);
void OutTextXY(int16_t x, int16_t y, std::string_view text);
// Text mode again; nothing happens outside graphics mode.
void CloseGraph();

}  // namespace viereck::platform
