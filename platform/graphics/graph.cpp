#include "graph.h"

#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph_driver.h"
#include "graph_testing.h"
#include "platform/console/console.h"
#include "platform/console/input_wait.h"
#include "platform/core/number_text.h"
#include "platform/core/os_io.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"
#include "surface.h"

namespace viereck::platform {
namespace {

constexpr int16_t kVga = 9;           // the driver DetectGraph reports
constexpr int16_t kVgaHi = 2;         // its 640 by 480, 16-colour mode
constexpr int16_t kNotDetected = -2;  // no graphics hardware, or a driver that did not start

struct GraphState {
  bool Active;                    // graphics mode entered and not yet closed
  const GraphDriver* Driver;      // the open driver; null in text mode
  const GraphDriver* TestDriver;  // opened by InitGraph instead of the usual choice
  int16_t Color;                  // 15 after InitGraph
  uint16_t Pattern;               // bits of the line style, kSolidPattern after InitGraph
  int16_t X, Y;                   // current position, (0, 0) after InitGraph
  bool Dirty;                     // drawn on since the driver last showed the surface
  bool Marked;                    // drawn on since the surface was last black
  long long LastShown;            // ms on the monotonic clock
  Surface Screen;                 // black after InitGraph
};
// All zero, so that the surface's 300 KB lie in .bss and not in the program's file: a
// non-zero default kept here would put them in .data.
constinit GraphState state = {};
// In the wait for input: shows a frame that waits; -1 none.
constinit int frame_source = -1;

// One line of the trace, in fixed room; a longer text is cut.
struct TraceLine {
  char Chars[400];
  std::size_t Length = 0;
  TraceLine& Add(std::string_view text) {
    std::size_t n = text.size() < sizeof Chars - Length ? text.size() : sizeof Chars - Length;
    std::memcpy(Chars + Length, text.data(), n);
    Length += n;
    return *this;
  }
  TraceLine& Add(int value) {
    Add(" ");
    return Add(FormatInteger(value).View());
  }
  std::string_view View() const { return {Chars, Length}; }
};

bool Recording() { return state.Driver != nullptr && state.Driver->Note != nullptr; }
void Note(const TraceLine& line) { state.Driver->Note(line.View()); }

void Show() {
  state.Dirty = false;
  state.Driver->Present(state.Screen);
  state.LastShown = MonotonicMs();
}

// A frame that waits is shown in the next wait for input, before it blocks.
void FrameReady(int) {
  if (state.Driver != nullptr && state.Dirty) Show();
}

void Drawn() {
  if (state.Driver->Present == nullptr) return;
  state.Dirty = true;
  if (MonotonicMs() - state.LastShown >= state.Driver->FrameMs)
    Show();
  else
    WakeInputSource(frame_source);
}

void StopShowing() {
  RemoveInputSource(frame_source);
  frame_source = -1;
}

void NeedGraphics() {
  if (state.Active) return;
  ConsoleWriteLn("BGI Error: Graphics not initialized (use InitGraph)");
  ConsoleFlush();
  Terminate(1);
}

uint8_t DrawingColor() { return static_cast<uint8_t>(state.Color & 15); }

void SayWhy(const char* why) { SayOnError("viereck: no graphics: %s\n", why); }
// Why auto shows no window although one was to be had, before it tries the next driver.
void SayNoWindow(const char* why) { SayOnError("viereck: %s; no window\n", why); }

// The surface starts black with the program, so a picture that has nothing on it yet is
// not cleared again: the clearing is the run's costliest step, nearly all first touches
// of its pages.
void Blacken() {
  if (!state.Marked) return;
  std::memset(state.Screen.Pixels, 0, sizeof state.Screen.Pixels);
  state.Marked = false;
}

bool Try(const GraphDriver& driver, std::string_view argument, DriverFailure& why) {
  why.Text[0] = '\0';
  why.Tell = false;
  if (!driver.Open(argument, why)) return false;
  state.Driver = &driver;
  return true;
}

// The driver VIERECK_GRAPHICS names, or the first that works: a window where there is a
// display, the terminal where standard output is one, else memory only.
bool OpenChosenDriver() {
  DriverFailure why{};
  if (state.TestDriver != nullptr) return Try(*state.TestDriver, {}, why);
  const RunEnvironment& environment = Environment();
  const DriverChoice choice = ChooseDriver(environment);
  const GraphDriver* driver = nullptr;
  switch (choice.Kind) {
    case DriverKind::Auto:
      if (Try(kWindowDriver, {}, why)) return true;
      if (why.Tell) SayNoWindow(why.Text);
      if (isatty(STDOUT_FILENO) && TermTakesEscapes(environment) && Try(kTerminalDriver, {}, why)) return true;
      return Try(kOffscreenDriver, {}, why);
    case DriverKind::Window: driver = &kWindowDriver; break;
    case DriverKind::Terminal: driver = &kTerminalDriver; break;
    case DriverKind::Offscreen: driver = &kOffscreenDriver; break;
    case DriverKind::Trace: driver = &kTraceDriver; break;
    case DriverKind::Png:
#if VIERECK_HAVE_PNG
      driver = &kPngDriver;
      break;
#else
      SayWhy("png: this viereck was built without libpng");
      return false;
#endif
    case DriverKind::DumbTerminal:
      // Not one escape sequence for a dumb terminal; the run goes on, its keys still read.
      SayOnError("viereck: no picture: terminal: %s; the picture is drawn in memory only\n",
                 "TERM=dumb takes no escape sequences");
      return Try(kOffscreenDriver, {}, why);
    case DriverKind::NoHardware: return false;
    case DriverKind::Unknown:
      Explain(why,
              "VIERECK_GRAPHICS=%.*s is not a driver (auto, window, terminal[:sixel|kitty|braille], png:FILE, "
              "trace:FILE, offscreen, none)",
              static_cast<int>(choice.Argument.size() < 100 ? choice.Argument.size() : 100), choice.Argument.data());
      SayWhy(why.Text);
      return false;
  }
  if (Try(*driver, choice.Argument, why)) return true;
  SayWhy(why.Text);
  return false;
}

bool NoHardware() { return state.TestDriver == nullptr && ChooseDriver(Environment()).Kind == DriverKind::NoHardware; }

}  // namespace

DriverChoice ChooseDriver(const RunEnvironment& environment) {
  const std::string_view choice = environment.Graphics;
  if (choice.empty() || choice == "auto") return {DriverKind::Auto, {}};
  const std::string_view name = choice.substr(0, choice.find(':'));
  const bool has_argument = name.size() < choice.size();
  const std::string_view argument = has_argument ? choice.substr(name.size() + 1) : std::string_view{};
  if (choice == "window") return {DriverKind::Window, {}};
  if (choice == "offscreen") return {DriverKind::Offscreen, {}};
  if (choice == "none") return {DriverKind::NoHardware, {}};
  // terminal:sixel|kitty|braille forces one kind of terminal picture.
  if (name == "terminal")
    return DumbTerminal(environment) ? DriverChoice{DriverKind::DumbTerminal, {}}
                                     : DriverChoice{DriverKind::Terminal, argument};
  if (name == "trace" && has_argument) return {DriverKind::Trace, argument};
  if (name == "png" && has_argument) return {DriverKind::Png, argument};
  return {DriverKind::Unknown, choice};
}

void Explain(DriverFailure& why, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(why.Text, sizeof why.Text, format, arguments);
  va_end(arguments);
}

void SayOnError(const char* format, const char* text) {
  // A file name may hold control characters (ESC ] sets a terminal's title): each is
  // shown as \xNN, never sent to the terminal as it is.
  char shown[400];
  std::size_t used = 0;
  for (const char* c = text; *c != '\0' && used + 5 < sizeof shown; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7f)
      used += static_cast<std::size_t>(std::snprintf(shown + used, sizeof shown - used, "\\x%02x", byte));
    else
      shown[used++] = *c;
  }
  shown[used] = '\0';
  char line[460];
  int n = std::snprintf(line, sizeof line, format, shown);
  if (n > 0) {
    ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
    (void)written;
  }
}

void ResetGraph() {
  StopShowing();
  std::memset(static_cast<void*>(&state), 0, sizeof state);
  frame_source = -1;
}

void UseGraphDriver(const GraphDriver* driver) { state.TestDriver = driver; }

const Surface& Screen() { return state.Screen; }

void DetectGraph(int16_t& driver, int16_t& mode) {
  if (NoHardware()) {
    driver = kNotDetected;
    mode = 0;
    return;
  }
  driver = kVga;
  mode = kVgaHi;
}

// A second InitGraph in graphics mode starts the picture afresh on the open driver.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view) {
  (void)mode;
  // The frame's place in the wait comes before the driver's own sources: a wait shows
  // the picture first, then reads the keys of a window.
  if (!state.Active && frame_source < 0) frame_source = AddInputSource(kNoInputHandle, FrameReady);
  if (!state.Active && (driver < 0 || NoHardware() || !OpenChosenDriver())) {
    StopShowing();
    driver = kNotDetected;
    return;
  }
  state.Active = true;
  state.Color = White;
  state.Pattern = kSolidPattern;
  state.X = 0;
  state.Y = 0;
  Blacken();
  // The first frame waits like any other: a picture drawn at once is shown once, whole.
  state.Dirty = false;
  state.LastShown = MonotonicMs();
  if (state.Driver->Present == nullptr) StopShowing();
}

int16_t GetMaxX() { return kScreenWidth - 1; }
int16_t GetMaxY() { return kScreenHeight - 1; }

void GetAspectRatio(uint16_t& x, uint16_t& y) {
  x = 10000;
  y = 10000;
}

void ClearDevice() {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("ClearDevice"));
  Blacken();
  state.X = 0;
  state.Y = 0;
  Drawn();
}

void MoveTo(int16_t x, int16_t y) {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("MoveTo").Add(x).Add(y));
  state.X = x;
  state.Y = y;
}

void LineTo(int16_t x, int16_t y) {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("LineTo").Add(x).Add(y));
  PutLine(state.Screen, state.X, state.Y, x, y, DrawingColor(), state.Pattern);
  state.Marked = true;
  state.X = x;
  state.Y = y;
  Drawn();
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("Line").Add(x1).Add(y1).Add(x2).Add(y2));
  PutLine(state.Screen, x1, y1, x2, y2, DrawingColor(), state.Pattern);
  state.Marked = true;
  Drawn();
}

void SetColor(int16_t color) {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("SetColor").Add(color));
  state.Color = color;
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("SetLineStyle").Add(style).Add(pattern).Add(thickness));
  switch (style) {
    case DottedLn: state.Pattern = kDottedPattern; break;
    case UserBitLn: state.Pattern = pattern; break;
    default: state.Pattern = kSolidPattern;
  }
}

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
  NeedGraphics();
  if (Recording()) Note(TraceLine{}.Add("OutTextXY").Add(x).Add(y).Add(" \"").Add(text).Add("\""));
  PutText(state.Screen, x, y, text, DrawingColor());
  state.Marked = true;
  if (state.Driver->Text != nullptr) state.Driver->Text(x, y, text, DrawingColor());
  Drawn();
}

void CloseGraph() {
  if (!state.Active) return;
  if (Recording()) Note(TraceLine{}.Add("CloseGraph"));
  const GraphDriver* driver = state.Driver;
  state.Active = false;
  state.Driver = nullptr;
  StopShowing();
  driver->Close(state.Screen);
}

}  // namespace viereck::platform
