// The graphics screen: a 640 by 480 surface of colour numbers of the standard 16-colour
// palette, with a current position, a drawing colour, a line style and an 8 by 8 font.
// A driver shows the surface (window, terminal, PNG file, trace, memory).
#pragma once

#include <cstdint>
#include <string_view>

namespace viereck::platform {

enum Colors : int16_t { Black = 0, Green = 2, LightGray = 7, DarkGray = 8, White = 15 };
enum LineStyles : uint16_t { SolidLn = 0, DottedLn = 1 };

void DetectGraph(int16_t& driver, int16_t& mode);
// Enters graphics mode: colour 15, solid lines, default font, left-top text, (0, 0).
// The result is not reported; a failed start leaves the device idle.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
int16_t GetMaxX();
int16_t GetMaxY();
void GetAspectRatio(uint16_t& x, uint16_t& y);
void ClearDevice();
void MoveTo(int16_t x, int16_t y);
void LineTo(int16_t x, int16_t y);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetColor(int16_t color);
void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness);
void OutTextXY(int16_t x, int16_t y, std::string_view text);
void CloseGraph();

}  // namespace viereck::platform
