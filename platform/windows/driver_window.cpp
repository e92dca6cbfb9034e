// The window on Windows, through GDI, which every Windows has: "Viereck", the 640 by 480
// colour numbers as a device-independent bitmap in the palette's 16 colours, stretched
// by the largest whole scale whose window fits the work area (the screen without the
// task bar). The window's messages are a source of the console's one wait: its keys go
// to the console as the terminal's keys do; closing it ends the picture like a key,
// Ctrl-C and Pause/Break are Ctrl-Break.
#include <windows.h>

#include <cstring>

#include "message_queue.h"
#include "platform/console/console.h"
#include "platform/console/input_wait.h"
#include "platform/console/terminal.h"
#include "platform/core/runtime_error.h"
#include "platform/graphics/graph_driver.h"
#include "wide_text.h"

namespace viereck::platform {
namespace {

constexpr wchar_t kClassName[] = L"ViereckPicture";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr std::size_t kKeyCapacity = 64;

struct Bitmap {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[16];
};

struct WindowState {
  HWND Window;
  int Keyboard = -1;        // the window's messages in the console's wait; -1 none
  char Keys[kKeyCapacity];  // key characters typed in the window, not yet read
  std::size_t KeyCount;
  int Scale;
  bool ClassRegistered;
  bool SkipTab;  // the Tab of a Shift-Tab, already sent as its key code
  Bitmap Info;
  Surface Shown;  // rows from the top
};
constinit WindowState window = {};

void Push(char c) {
  if (window.KeyCount < kKeyCapacity) window.Keys[window.KeyCount++] = c;
}
void PushExtended(uint8_t code) {
  if (window.KeyCount + 2 > kKeyCapacity) return;
  Push(0);
  Push(static_cast<char>(code));
}

// The PC's key code of a key that gives no character; 0 for keys that send nothing.
uint8_t CodeOf(WPARAM key) {
  if (key >= VK_F1 && key <= VK_F10) return static_cast<uint8_t>(KeyF1 + (key - VK_F1));
  switch (key) {
    case VK_F11: return KeyF11;
    case VK_F12: return KeyF12;
    case VK_HOME: return KeyHome;
    case VK_UP: return KeyUp;
    case VK_PRIOR: return KeyPgUp;
    case VK_LEFT: return KeyLeft;
    case VK_RIGHT: return KeyRight;
    case VK_END: return KeyEnd;
    case VK_DOWN: return KeyDown;
    case VK_NEXT: return KeyPgDn;
    case VK_INSERT: return KeyIns;
    case VK_DELETE: return KeyDel;
    default: return 0;
  }
}

void Paint(HWND handle) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(handle, &paint);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, kScreenWidth * window.Scale, kScreenHeight * window.Scale, 0, 0, kScreenWidth, kScreenHeight,
                &window.Shown.Pixels[0][0], reinterpret_cast<const BITMAPINFO*>(&window.Info), DIB_RGB_COLORS, SRCCOPY);
  EndPaint(handle, &paint);
}

LRESULT CALLBACK OnMessage(HWND handle, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: Paint(handle); return 0;
    case WM_ERASEBKGND: return 1;       // the picture covers all of it
    case WM_CLOSE: Push(27); return 0;  // closing the window ends the picture like a key
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (w == VK_PAUSE || w == VK_CANCEL) {  // Pause, and Ctrl-Pause that is Break
        Push(3);
        return 0;
      }
      if (w == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000) != 0) {
        window.SkipTab = true;
        PushExtended(KeyShiftTab);
        return 0;
      }
      uint8_t code = CodeOf(w);
      if (code != 0) {
        PushExtended(code);
        return 0;
      }
      break;  // a character key: WM_CHAR brings it
    }
    case WM_CHAR: {
      if (w == '\t' && window.SkipTab) {
        window.SkipTab = false;
        return 0;
      }
      if (w < 0x80) {
        Push(static_cast<char>(w));
      } else if (w < 0x800) {  // as UTF-8, as a terminal sends it
        Push(static_cast<char>(0xC0 | w >> 6));
        Push(static_cast<char>(0x80 | (w & 0x3F)));
      } else if (w < 0xD800 || w > 0xDFFF) {
        Push(static_cast<char>(0xE0 | w >> 12));
        Push(static_cast<char>(0x80 | (w >> 6 & 0x3F)));
        Push(static_cast<char>(0x80 | (w & 0x3F)));
      }
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(handle, message, w, l);
}

// The console's reader of the window's keys, called in its wait: the messages that
// came are handled, and what they typed is handed over.
std::size_t ReadKeys(char* keys, std::size_t room) {
  {
    QuietArithmetic quiet;
    MSG message{};
    while (window.KeyCount < kKeyCapacity && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  std::size_t n = window.KeyCount < room ? window.KeyCount : room;
  // A function key's two characters go together.
  if (n < window.KeyCount && n > 0 && window.Keys[n - 1] == 0) --n;
  std::memcpy(keys, window.Keys, n);
  std::memmove(window.Keys, window.Keys + n, window.KeyCount - n);
  window.KeyCount -= n;
  if (window.KeyCount > 0) WakeInputSource(window.Keyboard);  // more than there was room for
  return n;
}

// The largest whole scale at which the window, frame and title included, fits the work
// area; 1 when even that does not fit.
int ChooseScale() {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return 1;
  for (int scale = 8; scale > 1; --scale) {
    RECT frame{0, 0, kScreenWidth * scale, kScreenHeight * scale};
    AdjustWindowRect(&frame, kStyle, FALSE);
    if (frame.right - frame.left <= work.right - work.left && frame.bottom - frame.top <= work.bottom - work.top)
      return scale;
  }
  return 1;
}

void SayLastError(DriverFailure& why, const char* what) {
  DWORD error = GetLastError();
  char text[400] = "";
  SystemMessage(error, text, sizeof text);
  Explain(why, "window: %s: %s (error %lu)", what, text, static_cast<unsigned long>(error));
}

bool Open(std::string_view, DriverFailure& why) {
  QuietArithmetic quiet;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // One pixel of the picture is one pixel of the screen, whatever the screen's scaling.
  SetProcessDPIAware();
  if (!window.ClassRegistered) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = OnMessage;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    type.lpszClassName = kClassName;
    if (RegisterClassExW(&type) == 0) {
      SayLastError(why, "cannot register the window's class");
      return false;
    }
    window.ClassRegistered = true;
  }
  window.Scale = ChooseScale();
  window.Info.Header.biSize = sizeof window.Info.Header;
  window.Info.Header.biWidth = kScreenWidth;
  window.Info.Header.biHeight = -kScreenHeight;  // the first row is the top one
  window.Info.Header.biPlanes = 1;
  window.Info.Header.biBitCount = 8;
  window.Info.Header.biCompression = BI_RGB;
  window.Info.Header.biClrUsed = 16;
  for (int i = 0; i < 16; ++i) window.Info.Colors[i] = RGBQUAD{kPalette[i].B, kPalette[i].G, kPalette[i].R, 0};
  std::memset(window.Shown.Pixels, 0, sizeof window.Shown.Pixels);
  RECT frame{0, 0, kScreenWidth * window.Scale, kScreenHeight * window.Scale};
  AdjustWindowRect(&frame, kStyle, FALSE);
  window.Window =
      CreateWindowExW(0, kClassName, L"Viereck", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (window.Window == nullptr) {
    SayLastError(why, "cannot open a window");
    return false;
  }
  ShowWindow(window.Window, SW_SHOWNORMAL);
  SetForegroundWindow(window.Window);
  UpdateWindow(window.Window);
  window.KeyCount = 0;
  window.Keyboard = AttachKeyboard(kWindowMessages, ReadKeys);
  return true;
}

void Present(const Surface& screen) {
  std::memcpy(window.Shown.Pixels, screen.Pixels, sizeof screen.Pixels);
  QuietArithmetic quiet;
  InvalidateRect(window.Window, nullptr, FALSE);
  UpdateWindow(window.Window);
}

void Close(const Surface&) {
  DetachKeyboard(window.Keyboard);
  window.Keyboard = -1;
  QuietArithmetic quiet;
  if (window.Window != nullptr) DestroyWindow(window.Window);
  window.Window = nullptr;
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace

const GraphDriver kWindowDriver = {.Name = "window", .Open = Open, .Present = Present, .FrameMs = 15, .Close = Close};

}  // namespace viereck::platform
