// What the graphics screen asks of a driver: open, show the surface, close. A driver
// never draws; the graphics layer draws on the surface and hands it on. A driver with
// a keyboard of its own (the window) attaches it to the console while it is open.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/run_environment.h"
#include "surface.h"

namespace viereck::platform {

// Why a driver could not start, for the line on standard error.
struct DriverFailure {
  char Text[400];
  bool Tell;  // said also when the driver was only tried (auto): a fault, not an absence
};
// The archetype of the C library's printf, for the compiler's checks of the formats:
// printf, or gnu_printf where the build has MinGW's own printf, which knows %zu.
#ifndef VIERECK_PRINTF_FORMAT
#define VIERECK_PRINTF_FORMAT printf
#endif
void Explain(DriverFailure& why, const char* format, ...) __attribute__((format(VIERECK_PRINTF_FORMAT, 2, 3)));
// One line on standard error: `format` with one %s for `text`.
void SayOnError(const char* format, const char* text);

struct GraphDriver {
  const char* Name;
  // `argument` is what follows "name:" in the choice (the file of png: and trace:).
  bool (*Open)(std::string_view argument, DriverFailure& why);
  void (*Present)(const Surface& screen) = nullptr;  // null: nothing is shown while drawing
  int FrameMs = 0;                                   // least time between two shown frames
  void (*Note)(std::string_view line) = nullptr;     // null: drawing calls are not recorded
  void (*Close)(const Surface& screen);
  // null: texts are only pixels. Told each OutTextXY text as drawn on the surface (the
  // terminal picture writes them as characters).
  void (*Text)(int16_t x, int16_t y, std::string_view text, uint8_t color) = nullptr;
};

// Which driver the run's environment asks for. Auto is settled by trying (a window, the
// terminal, memory); the others name one driver, with what follows "name:" as its
// argument; Unknown carries the whole bogus value.
enum class DriverKind : uint8_t { Auto, Window, Terminal, Offscreen, Trace, Png, NoHardware, DumbTerminal, Unknown };
struct DriverChoice {
  DriverKind Kind;
  std::string_view Argument;
};
DriverChoice ChooseDriver(const RunEnvironment& environment);

extern const GraphDriver kOffscreenDriver;
extern const GraphDriver kTraceDriver;
extern const GraphDriver kTerminalDriver;
extern const GraphDriver kWindowDriver;
#if VIERECK_HAVE_PNG
extern const GraphDriver kPngDriver;
#endif

}  // namespace viereck::platform
