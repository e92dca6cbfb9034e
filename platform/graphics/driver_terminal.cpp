// The picture drawn in the terminal itself, for SSH and consoles without a display, on
// the alternate screen. The terminal is asked what it can show: where it speaks sixel
// or the kitty graphics protocol the picture is the exact 640 by 480 pixels, at the
// largest whole scale that fits, at the top left (sixel a little smaller where that
// still reads, else braille); elsewhere it is drawn in braille cells
// (2 by 4 dots each, ASCII cells of 1 by 2 dots without a UTF-8 locale) in the palette's
// colours, scaled down so that a dot is set where any of its pixels is, with the
// picture's texts as the terminal's own characters. VIERECK_GRAPHICS=terminal:sixel,
// terminal:kitty or terminal:braille forces one; NO_COLOR leaves the colours out.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph_driver.h"
#include "platform/console/console.h"
#include "platform/console/input_wait.h"
#include "platform/console/standard_input.h"
#include "platform/core/os_io.h"
#if VIERECK_HAVE_PNG
#include "encoder_png.h"
#endif
#include "platform/console/terminal.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"
#include "terminal_picture.h"
#include "terminal_query.h"

namespace viereck::platform {
namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// On the way out in the middle of a frame: CAN ends the sequence the terminal was given
// half of.
constexpr char kLeaveAborted[] = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
// A terminal that answers nothing (or a multiplexer that keeps the queries) delays the
// picture by no more than this.
constexpr int kQueryBoundMs = 100;
// A resize is drawn once the terminal has kept its size this long (a window dragged
// larger sends many), but never later than kResizeLatestMs after the first.
constexpr int kResizeQuietMs = 40;
constexpr int kResizeLatestMs = 400;
constexpr int kImageId = 1;  // the kitty image of the picture
constexpr int kMaxTexts = 32;

enum class PictureKind : uint8_t { Braille, Sixel, Kitty };

struct PictureState {
  volatile std::sig_atomic_t Entered;    // on the alternate screen; the exit hook leaves it
  volatile std::sig_atomic_t Resized;    // the terminal changed its size since the last frame
  volatile std::sig_atomic_t Suspended;  // left for a stop (SIGTSTP); SIGCONT comes back
  const Surface* Shown;                  // the surface of the last frame, for a redraw
  long long ResizeStartMs;               // the first resize of a burst not drawn yet; 0: none
  bool HookAdded;
  bool Utf8;
  ColorMode Colors;
  PictureKind Kind;
  bool KindForced;   // terminal:sixel or terminal:kitty asked for by name
  int AreaX, AreaY;  // the text area in pixels as the terminal told it (0: not told)
  int KittyReduce;   // the reduction the kitty image was sent with (0: none sent)
  int TextCount;
  PictureText Texts[kMaxTexts];
  PlacedText Placed[kMaxTexts];
  CellLayout Layout;
  char Bytes[16384];
  Output Out;
};
// All zero, so that its buffers lie in .bss and not in the program's file.
constinit PictureState terminal = {};
// In the wait for input: a resize or a stop ended; -1 none.
constinit int resize_source = -1;

// A write to the terminal that fails ends the run as the console's does.
void Write(const char* bytes, std::size_t length) {
  if (!WriteAll(kStandardOutput, bytes, length)) RunError(101, "GraphTerminal");
}

// Also inside a signal handler, where a failure cannot be reported.
bool Leave() {
  if (!terminal.Entered) return true;
  terminal.Entered = 0;
  return WriteAll(kStandardOutput, kLeave, sizeof kLeave - 1);
}

// The exit hook, also inside a signal handler: the picture was not closed, and a
// terminal that has stopped reading holds a write for ever. What it has not taken yet
// belongs to the picture that goes with the alternate screen, so it is thrown away, and
// the leave sequence finds room.
void LeaveOnExit() {
  if (!terminal.Entered) return;
  terminal.Entered = 0;
  DropTerminalOutput();
  WriteAll(kStandardOutput, kLeaveAborted, sizeof kLeaveAborted - 1);
}

void Suspend() {
  if (terminal.Entered) {
    Leave();
    terminal.Suspended = 1;
  }
}

// Back on the alternate screen after a stop, or still there after SIGSTOP with the
// shell's lines on it: the wait for the key draws the picture again.
void Resume() {
  if (terminal.Suspended) {
    terminal.Suspended = 0;
    terminal.Entered = 1;
    WriteAll(kStandardOutput, kEnter, sizeof kEnter - 1);
  }
  if (terminal.Entered) {
    terminal.Resized = 1;
    WakeInputSource(resize_source);
  }
}

void Flush(Output& out) {
  const std::size_t length = out.Length;
  out.Length = 0;
  Write(out.Data, length);
}

ColorMode ColorsWanted(const RunEnvironment& environment) {
  if (environment.NoColor) return ColorMode::None;
  return environment.TrueColor ? ColorMode::TrueColor : ColorMode::Ansi16;
}

struct TextArea {
  int Columns, Rows;
  int PixelsX, PixelsY;  // 0 when not known
};

TextArea MeasureArea() {
  TextArea area{80, 24, terminal.AreaX, terminal.AreaY};
  int columns = 0, rows = 0, pixels_x = 0, pixels_y = 0;
  if (TerminalArea(columns, rows, pixels_x, pixels_y)) {
    area.Columns = columns;
    area.Rows = rows;
    if (pixels_x > 0 && pixels_y > 0) {
      area.PixelsX = pixels_x;
      area.PixelsY = pixels_y;
    }
  }
  return area;
}

// What the terminal shows, asked where the choice or the scale needs it.
PictureKind ChooseKind(std::string_view forced) {
  terminal.AreaX = 0;
  terminal.AreaY = 0;
  if (forced == "braille") return PictureKind::Braille;
  const bool with_size = MeasureArea().PixelsX == 0;
  // A kind asked for needs the terminal's answers only for the size in pixels.
  if (forced == "sixel" && !with_size) return PictureKind::Sixel;
  if (forced == "kitty" && !with_size) return PictureKind::Kitty;
  TerminalReplies replies{};
  if (StandardInputIsTerminal() && EnterRawMode()) {
    // The keys typed meanwhile, and an answer whose rest comes late, go to the console.
    char other[1024];
    ReturnInput(other, AskTerminal(kQueryBoundMs, with_size, replies, other, sizeof other));
  }
  terminal.AreaX = replies.AreaX;
  terminal.AreaY = replies.AreaY;
  if (forced == "sixel" || (forced.empty() && replies.Sixel)) return PictureKind::Sixel;
  if (forced == "kitty" || (forced.empty() && replies.Kitty)) return PictureKind::Kitty;
  return PictureKind::Braille;
}

void Draw(const Surface& screen, bool redraw);

// A resize wakes the wait for the picture's key, which then draws the picture again at
// the new size.
void OnResize() {
  terminal.Resized = 1;
  WakeInputSource(resize_source);
}

// A burst of resizes is one redraw: drawn once the size has held still for
// kResizeQuietMs, at the latest kResizeLatestMs after the first.
void ResizeReady(int source) {
  if (terminal.Shown == nullptr || (!terminal.Resized && terminal.ResizeStartMs == 0)) return;  // drawn meanwhile
  const long long now = MonotonicMs();
  if (terminal.Resized) {
    terminal.Resized = 0;
    if (terminal.ResizeStartMs == 0) terminal.ResizeStartMs = now;
    if (now - terminal.ResizeStartMs < kResizeLatestMs) {
      WakeInputSourceAfter(source, kResizeQuietMs);
      return;
    }
  }
  terminal.ResizeStartMs = 0;
  Draw(*terminal.Shown, true);
}

void RememberText(int16_t x, int16_t y, std::string_view text, uint8_t color) {
  if (terminal.TextCount == kMaxTexts) {  // the oldest goes
    std::memmove(terminal.Texts, terminal.Texts + 1, sizeof terminal.Texts[0] * (kMaxTexts - 1));
    --terminal.TextCount;
  }
  PictureText& t = terminal.Texts[terminal.TextCount++];
  t.X = x;
  t.Y = y;
  t.Color = color;
  t.Length = static_cast<uint8_t>(text.size() < sizeof t.Chars ? text.size() : sizeof t.Chars);
  std::memcpy(t.Chars, text.data(), t.Length);
}

bool Open(std::string_view argument, DriverFailure& why) {
  if (!argument.empty() && argument != "sixel" && argument != "kitty" && argument != "braille") {
    Explain(why, "terminal:%.*s is not a kind of terminal picture (sixel, kitty, braille)",
            static_cast<int>(argument.size() < 40 ? argument.size() : 40), argument.data());
    return false;
  }
  if (!StandardOutputIsTerminal()) {
    Explain(why, "terminal: standard output is not a terminal");
    return false;
  }
  terminal.Utf8 = Environment().Utf8;
  terminal.Colors = ColorsWanted(Environment());
  terminal.TextCount = 0;
  terminal.KittyReduce = 0;
  terminal.Out = {terminal.Bytes, sizeof terminal.Bytes, 0, Flush};
  if (!terminal.HookAdded) {
    AddExitHook(LeaveOnExit);
    AddSuspendHooks(Suspend, Resume);
    terminal.HookAdded = true;
  }
  terminal.ResizeStartMs = 0;
  resize_source = AddInputSource(kNoInputHandle, ResizeReady);
  WatchTerminalSize(OnResize);
  ConsoleFlush();
  terminal.Entered = 1;
  Write(kEnter, sizeof kEnter - 1);
  terminal.Kind = ChooseKind(argument);
  terminal.KindForced = !argument.empty();
  return true;
}

void PresentCells(const Surface& screen, const TextArea& area) {
  const PixelView view = ViewOf(screen);
  CellLayout& layout = terminal.Layout;
  LayoutCells(area.Columns, area.Rows, terminal.Utf8, kScreenWidth, kScreenHeight, layout);
  PictureText shown[kMaxTexts];
  int count = 0;
  for (int i = 0; i < terminal.TextCount; ++i)
    if (StillShown(view, terminal.Texts[i])) shown[count++] = terminal.Texts[i];
  int placed = PlaceTexts(layout, shown, count, terminal.Placed);
  EncodeCells(view, layout, terminal.Placed, placed, terminal.Colors, terminal.Out);
}

// The room for pixels: the text area without its last row, where a terminal would
// scroll an image that reaches it.
void PixelRoom(const TextArea& area, int& x, int& y) {
  RoomForPixels(area.Columns, area.Rows, area.PixelsX, area.PixelsY, x, y);
}

void PresentSixel(const Surface& screen, const TextArea& area) {
  int room_x, room_y;
  PixelRoom(area, room_x, room_y);
  const int fit = FitScale(kScreenWidth, kScreenHeight, room_x, room_y);
  if (fit < 0 && !terminal.KindForced && !SmallerPixelsReadable(room_x, room_y)) return PresentCells(screen, area);
  Put(terminal.Out, "\x1b[2J\x1b[1;1H");
  if (fit > 0) return EncodeSixel(ViewOf(screen), fit, 1, terminal.Out);
  int width, height;
  FitSize(kScreenWidth, kScreenHeight, room_x, room_y, width, height);
  EncodeSixelSized(ViewOf(screen), width, height, terminal.Out);
}

#if VIERECK_HAVE_PNG
bool AddToPng(void* context, const uint8_t* bytes, std::size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), length);
  return true;
}
#endif

// The whole picture as a PNG where zlib is there: a few kilobytes to send, not 1.2 MB.
void SendKittyImage(const Surface& screen, int reduce) {
#if VIERECK_HAVE_PNG
  DriverFailure why{};
  if (reduce == 1 && LoadPngLibrary(why)) {
    std::string png;
    if (EncodePng(screen, AddToPng, &png)) {
      EncodeKittyPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), kImageId, terminal.Out,
                     Environment().Multiplexer);
      return;
    }
  }
#endif
  EncodeKittyImage(ViewOf(screen), reduce, kImageId, terminal.Out, Environment().Multiplexer);
}

void PresentKitty(const Surface& screen, const TextArea& area, bool redraw) {
  int room_x, room_y;
  PixelRoom(area, room_x, room_y);
  const int fit = FitScale(kScreenWidth, kScreenHeight, room_x, room_y);
  const int reduce = fit < 0 ? -fit : 1;
  if (terminal.KittyReduce != 0) EncodeKittyDelete(kImageId, true, terminal.Out, Environment().Multiplexer);
  Put(terminal.Out, "\x1b[2J\x1b[1;1H");
  if (redraw && reduce == terminal.KittyReduce) {
    EncodeKittyPlace(kImageId, terminal.Out, Environment().Multiplexer);  // the pixels are there: shown again
  } else {
    SendKittyImage(screen, reduce);
    terminal.KittyReduce = reduce;
  }
}

void Draw(const Surface& screen, bool redraw) {
  terminal.Resized = 0;
  terminal.ResizeStartMs = 0;
  terminal.Shown = &screen;
  const TextArea area = MeasureArea();
  ConsoleFlush();
  switch (terminal.Kind) {
    case PictureKind::Braille: PresentCells(screen, area); break;
    case PictureKind::Sixel: PresentSixel(screen, area); break;
    case PictureKind::Kitty: PresentKitty(screen, area, redraw); break;
  }
  Flush(terminal.Out);
}

void Present(const Surface& screen) { Draw(screen, false); }

void Close(const Surface&) {
  WatchTerminalSize(nullptr);
  RemoveInputSource(resize_source);
  resize_source = -1;
  if (terminal.Kind == PictureKind::Kitty && terminal.KittyReduce != 0) {
    EncodeKittyDelete(kImageId, false, terminal.Out, Environment().Multiplexer);
    Flush(terminal.Out);
    terminal.KittyReduce = 0;
  }
  terminal.Shown = nullptr;
  terminal.Suspended = 0;
  if (!Leave()) RunError(101, "GraphTerminal");
}

}  // namespace

const GraphDriver kTerminalDriver = {
    .Name = "terminal", .Open = Open, .Present = Present, .FrameMs = 100, .Close = Close, .Text = RememberText};

}  // namespace viereck::platform
