// The picture drawn in the terminal itself, for SSH and consoles without a display: on
// the alternate screen, in braille cells (2 by 4 dots each) in the palette's colours,
// scaled down to the terminal's size so that a dot is set where any of its pixels is;
// thin lines stay visible. Without a UTF-8 locale, ASCII cells of 1 by 2 dots.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console.h"
#include "file_sink.h"
#include "graph_driver.h"
#include "number_text.h"
#include "runtime_error.h"

namespace viereck::platform {
namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

struct TerminalState {
  volatile sig_atomic_t Entered;  // on the alternate screen; the exit hook leaves it
  volatile sig_atomic_t Resized;  // the terminal changed its size since the last frame
  volatile sig_atomic_t Suspended;  // left for a stop (SIGTSTP); SIGCONT comes back
  const Surface* Shown;           // the surface of the last frame, for a redraw
  bool HookAdded;
  bool Utf8;
  bool TrueColor;
  std::size_t Length;
  char Out[16384];
};
constinit TerminalState terminal = {};

void Leave() {
  if (terminal.Entered) {
    terminal.Entered = 0;
    WriteAllTo(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
  }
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
    WriteAllTo(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
  }
  if (terminal.Entered) terminal.Resized = 1;
}

void Flush() {
  WriteAllTo(STDOUT_FILENO, terminal.Out, terminal.Length);
  terminal.Length = 0;
}

void Put(std::string_view text) {
  if (terminal.Length + text.size() > sizeof terminal.Out) Flush();
  std::memcpy(terminal.Out + terminal.Length, text.data(), text.size());
  terminal.Length += text.size();
}

void Put(int value) { Put(FormatInteger(value).View()); }

bool Contains(const char* text, const char* part) {
  for (; *text != '\0'; ++text)
    if (strncasecmp(text, part, std::strlen(part)) == 0) return true;
  return false;
}

// The locale as the C library would take it from the environment.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return Contains(value, "utf-8") || Contains(value, "utf8");
  }
  return false;
}

void SetColor(int color) {
  if (terminal.TrueColor) {
    const Rgb& c = kPalette[color];
    Put("\x1b[38;2;");
    Put(c.R);
    Put(";");
    Put(c.G);
    Put(";");
    Put(c.B);
    Put("m");
    return;
  }
  // The terminal's own 16 colours, in its order: black, red, green, yellow, blue, ...
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Put("\x1b[");
  Put((color < 8 ? 30 : 90) + kAnsi[color % 8]);
  Put("m");
}

void Present(const Surface& screen);

// A resize interrupts the wait for the picture's key, which then draws the picture
// again at the new size.
void OnResize(int) { terminal.Resized = 1; }

void RedrawIfResized() {
  if (terminal.Resized && terminal.Shown != nullptr) Present(*terminal.Shown);
}

bool Open(std::string_view, DriverFailure& why) {
  if (!isatty(STDOUT_FILENO)) {
    Explain(why, "terminal: standard output is not a terminal");
    return false;
  }
  terminal.Utf8 = LocaleIsUtf8();
  const char* colors = std::getenv("COLORTERM");
  terminal.TrueColor = colors != nullptr && (std::strcmp(colors, "truecolor") == 0 || std::strcmp(colors, "24bit") == 0);
  if (!terminal.HookAdded) {
    AddExitHook(Leave);
    AddSuspendHooks(Suspend, Resume);
    terminal.HookAdded = true;
  }
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  SetWaitHook(RedrawIfResized);
  ConsoleFlush();
  terminal.Entered = 1;
  WriteAllTo(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
  return true;
}

void Present(const Surface& screen) {
  terminal.Resized = 0;
  terminal.Shown = &screen;
  winsize size{};
  int columns = 80, rows = 24;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  const int cell_width = terminal.Utf8 ? 2 : 1;  // dots a cell
  const int cell_height = terminal.Utf8 ? 4 : 2;
  // The picture's size in dots: as large as the terminal allows, the pixels' shape kept.
  int dots_x = columns * cell_width, dots_y = rows * cell_height;
  if (kScreenWidth * dots_y >= kScreenHeight * dots_x) {
    if (dots_x > kScreenWidth) dots_x = kScreenWidth;
    dots_y = (kScreenHeight * dots_x + kScreenWidth - 1) / kScreenWidth;
  } else {
    if (dots_y > kScreenHeight) dots_y = kScreenHeight;
    dots_x = (kScreenWidth * dots_y + kScreenHeight - 1) / kScreenHeight;
  }
  const int used_columns = (dots_x + cell_width - 1) / cell_width;
  const int used_rows = (dots_y + cell_height - 1) / cell_height;
  const int left = (columns - used_columns) / 2 + 1;
  const int top = (rows - used_rows) / 2 + 1;

  ConsoleFlush();
  Put("\x1b[0;40m\x1b[2J");
  int current = -1;
  for (int row = 0; row < used_rows; ++row) {
    Put("\x1b[");
    Put(top + row);
    Put(";");
    Put(left);
    Put("H");
    for (int column = 0; column < used_columns; ++column) {
      int counts[16] = {};
      int dots = 0;
      for (int j = 0; j < cell_height; ++j) {
        int dy = row * cell_height + j;
        if (dy >= dots_y) break;
        for (int i = 0; i < cell_width; ++i) {
          int dx = column * cell_width + i;
          if (dx >= dots_x) break;
          bool set = false;
          for (int y = dy * kScreenHeight / dots_y; y < (dy + 1) * kScreenHeight / dots_y; ++y)
            for (int x = dx * kScreenWidth / dots_x; x < (dx + 1) * kScreenWidth / dots_x; ++x) {
              uint8_t p = screen.Pixels[y][x];
              if (p != 0) {
                ++counts[p];
                set = true;
              }
            }
          if (set) dots |= 1 << (j * cell_width + i);
        }
      }
      if (dots == 0) {
        Put(" ");
        continue;
      }
      int color = 15;
      for (int c = 1; c < 16; ++c)
        if (counts[c] >= counts[color]) color = c;
      if (color != current) {
        SetColor(color);
        current = color;
      }
      if (terminal.Utf8) {
        // Braille dots 1 2 3 7 run down the left column, 4 5 6 8 down the right.
        static constexpr int kDotBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
        int code = 0x2800;
        for (int d = 0; d < 8; ++d)
          if (dots & (1 << d)) code |= kDotBit[d];
        char utf8[3] = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (code & 0x3F))};
        Put(std::string_view(utf8, 3));
      } else {
        Put(dots == 1 ? "'" : dots == 2 ? "." : ":");
      }
    }
  }
  Put("\x1b[0m");
  Flush();
}

void Close(const Surface&) {
  SetWaitHook(nullptr);
  signal(SIGWINCH, SIG_DFL);
  terminal.Shown = nullptr;
  terminal.Suspended = 0;
  Leave();
}

}  // namespace

const GraphDriver kTerminalDriver = {"terminal", Open, Present, 100, nullptr, nullptr, Close};

}  // namespace viereck::platform
