// The window module: a window "Viereck" that shows the 640 by 480 picture enlarged by
// the largest whole factor that fits the display, and gives the keys typed in it with
// the PC's codes. The displays are probed before SDL starts (window_probe.cpp).

// Before Xlib, whose Status macro would meet the key decoder's field of that name.
#include "platform/console/terminal.h"
#include "platform/graphics/surface.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <setjmp.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/window_icon.h"
#include "platform/graphics/window_module.h"
#include "window_probe.h"

namespace {

using viereck::window::AnswerBoundRanOut;
using viereck::window::ArmAnswerBound;
using viereck::window::ChooseDisplay;
using viereck::window::DisarmAnswerBound;
using viereck::window::DisplayAnswers;
using viereck::window::DropProbeConnection;
using viereck::window::xlib;

constexpr int kWidth = viereck::platform::kScreenWidth;
constexpr int kHeight = viereck::platform::kScreenHeight;

constexpr int kVideoTries = 4;  // SDL's start, 20 ms apart

// Where the window stands. Once it is not Standing, SDL is not called again until Close.
enum class Condition : uint8_t {
  Closed,     // no window; one may be opened
  Standing,   // the window is shown
  Lost,       // the window went away, its display still there
  Broken,     // the connection to the display itself is gone
  Abandoned,  // SDL was left behind after a loss and cannot start again in this run
};

constexpr int kKeyRoom = 256;

struct WindowState {
  const ViereckWindowHost* Host;
  SDL_Window* Window;
  SDL_Surface* Picture;   // the colour numbers as an 8-bit surface, for uncommon window formats
  const uint8_t* Pixels;  // the picture last shown, null before the first
  uint8_t Palette[48];
  Display* XDisplay;  // SDL's X connection once the window stands; null on Wayland
  ::Window XWindow;
  int Descriptor = -1;  // the connection's, for the program's wait; -1 when not known
  Condition State;
  char Keys[kKeyRoom];  // typed in the window, not yet taken
  int KeyCount;
};
constinit WindowState window = {};

bool Standing() { return window.State == Condition::Standing; }

void Push(char c) {
  if (window.KeyCount < kKeyRoom) window.Keys[window.KeyCount++] = c;
}

// A lost window ends the picture as a closed one does: its close key (Esc) at every
// TakeKeys from now on, so that the discarding of keys typed ahead ends and the wait
// after it still gets its key.
void Lose(Condition why_state, const char* why) {
  if (!Standing()) {
    if (why_state == Condition::Broken && window.State == Condition::Lost) window.State = why_state;
    return;
  }
  window.State = why_state;
  window.Host->Lost(why);
}

constexpr char kBroke[] = "the connection to the X server broke";
constexpr char kBrokeInStart[] = "the connection to the X server broke while the window started";

// Where a call into SDL comes back to when the connection breaks inside it: SDL goes on
// after a broken connection as if its requests had answered, and reads the null replies
// (a killed server's last events, a focus change among them, end in a crash). Only the
// thin wrappers below set it, each around one call into SDL, so that only SDL's and
// Xlib's C frames lie between; they are not entered again.
jmp_buf escape;
constinit bool guarded = false;

// Xlib's own handler prints and calls exit(1). Inside a guarded call the connection's
// end is the window's (at the start too: `auto` then goes on without one); outside,
// where only a broken start can come, the program stops as a window that could not
// start.
int OnIoError(Display*) {
  if (Standing())
    Lose(Condition::Broken, kBroke);
  else
    window.State = Condition::Broken;
  if (guarded) {
    guarded = false;
    longjmp(escape, 1);
  }
  if (window.XDisplay == nullptr || xlib.SetIOErrorExitHandler == nullptr)
    window.Host->StartFailed("window: the connection to the X server broke while the window started");
  return 0;
}

// libX11 1.8 on: the exit handler may return, and SDL is not called again.
void OnIoErrorExit(Display*, void*) {}

// The calls into SDL that talk to the display, each guarded alone: false (or null) also
// when the connection broke inside.
bool InitVideo() {
  if (setjmp(escape) != 0) return false;
  guarded = true;
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  guarded = false;
  return started;
}

bool UsableBounds(SDL_Rect* usable) {
  if (setjmp(escape) != 0) return false;
  guarded = true;
  const bool known = SDL_GetDisplayUsableBounds(0, usable) == 0;
  guarded = false;
  return known;
}

SDL_Window* NewWindow(int width, int height) {
  if (setjmp(escape) != 0) return nullptr;
  guarded = true;
  SDL_Window* made =
      SDL_CreateWindow("Viereck", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
  guarded = false;
  return made;
}

void SetIcon() {
  if (setjmp(escape) != 0) return;
  guarded = true;
  viereck::window::SetWindowIcon(window.Window);
  guarded = false;
}

SDL_Surface* WindowSurface() {
  if (setjmp(escape) != 0) return nullptr;
  guarded = true;
  SDL_Surface* surface = SDL_GetWindowSurface(window.Window);
  guarded = false;
  return surface;
}

void UpdateWindow() {
  if (setjmp(escape) != 0) return;
  guarded = true;
  SDL_UpdateWindowSurface(window.Window);
  guarded = false;
}

void PumpEvents() {
  if (setjmp(escape) != 0) return;
  guarded = true;
  SDL_PumpEvents();
  guarded = false;
}

void DestroyWindow() {
  if (setjmp(escape) != 0) return;
  guarded = true;
  SDL_DestroyWindow(window.Window);  // a window destroyed from outside: the failed requests end nothing
  guarded = false;
}

void QuitSdl() {
  if (setjmp(escape) != 0) return;
  guarded = true;
  SDL_Quit();
  guarded = false;
}

// A request on a window destroyed from outside fails; other failed requests are
// SDL's own business and end nothing.
int OnXError(Display*, XErrorEvent* error) {
  // Only a window that is gone makes its requests fail as BadWindow or BadDrawable; a
  // BadMatch (focus on a window just unmapped) is a race of no consequence.
  bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gone && window.XWindow != 0 && error->resourceid == window.XWindow)
    Lose(Condition::Lost, "the window was destroyed");
  return 0;
}

// Where no session bus runs (over SSH, under Xvfb) libdbus starts one for SDL's input
// method and screen saver calls, by running dbus-launch: 3 to 4 ms of every window's
// start, and a bus daemon left behind where dbus-x11 is installed. The window takes
// keys, not text, and keeps no screen saver away, so it does without; a bus that runs
// is used as ever.
void NoSessionBusToStart() {
  if (SDL_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  char bus[4096];
  if (runtime != nullptr && runtime[0] == '/' &&
      static_cast<std::size_t>(std::snprintf(bus, sizeof bus, "%s/bus", runtime)) < sizeof bus &&
      access(bus, F_OK) == 0)
    return;  // libdbus finds the user's bus there
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// All of SDL ends with the window, and the probe's connection; a later window starts
// both anew. After a broken connection SDL is left as it is.
void EndSdl() {
  if (window.State != Condition::Broken) QuitSdl();
  if (window.State == Condition::Broken) window.State = Condition::Abandoned;
  DropProbeConnection();
}

void PushExtended(char code) {
  Push(0);
  Push(code);
}

// Fills the window: black around, the picture in the middle at the largest whole scale.
// The picture's rows into the window's 32-bit pixels, each pixel `scale` times across
// and each row `scale` times down. For the common scales `Fixed` makes the loops of a
// fixed width, a few stores a pixel; the general loop took 18 instructions for each
// pixel of the window (0 for Fixed: the scale as given).
template <int Fixed>
void ScaleRows(int scale_given, SDL_Surface* target, int left, int top, const Uint32* colors) {
  const int scale = Fixed > 0 ? Fixed : scale_given;
  for (int y = 0; y < kHeight; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + (top + y * scale) * target->pitch) + left;
    const uint8_t* source = window.Pixels + y * kWidth;
    for (int x = 0; x < kWidth; ++x) {
      const Uint32 color = colors[source[x] & 15];
      for (int i = 0; i < scale; ++i) row[x * scale + i] = color;
    }
    for (int i = 1; i < scale; ++i)
      std::memcpy(reinterpret_cast<Uint8*>(row) + i * target->pitch, row, sizeof(Uint32) * kWidth * scale);
  }
}

void Draw() {
  if (!Standing()) return;
  SDL_Surface* target = WindowSurface();
  if (target == nullptr || !Standing()) return;
  int scale = SDL_max(1, SDL_min(target->w / kWidth, target->h / kHeight));
  int left = (target->w - kWidth * scale) / 2;
  int top = (target->h - kHeight * scale) / 2;
  // Black around the picture; all of it when there is none yet. The window is made to
  // the picture's size, so there is mostly nothing around it to clear.
  if (window.Pixels == nullptr || left != 0 || top != 0 || target->w != kWidth * scale || target->h != kHeight * scale)
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (window.Pixels != nullptr) {
    if (target->format->BytesPerPixel == 4 && left >= 0 && top >= 0) {
      Uint32 colors[16];
      for (int i = 0; i < 16; ++i)
        colors[i] =
            SDL_MapRGB(target->format, window.Palette[3 * i], window.Palette[3 * i + 1], window.Palette[3 * i + 2]);
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
      switch (scale) {
        case 1: ScaleRows<1>(1, target, left, top, colors); break;
        case 2: ScaleRows<2>(2, target, left, top, colors); break;
        case 3: ScaleRows<3>(3, target, left, top, colors); break;
        case 4: ScaleRows<4>(4, target, left, top, colors); break;
        default: ScaleRows<0>(scale, target, left, top, colors); break;
      }
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    } else {
      std::memcpy(window.Picture->pixels, window.Pixels, kWidth * kHeight);
      SDL_Rect place = {left, top, kWidth * scale, kHeight * scale};
      SDL_BlitScaled(window.Picture, nullptr, target, &place);
    }
  }
  UpdateWindow();
}

void Key(const SDL_KeyboardEvent& key) {
  SDL_Keycode sym = key.keysym.sym;
  Uint16 mod = key.keysym.mod;
  if (sym == SDLK_PAUSE) return Push(3);  // Pause, and Ctrl-Pause that is Break: Ctrl-Break
  if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) return Push(static_cast<char>(sym - SDLK_a + 1));
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return PushExtended(static_cast<char>(viereck::platform::KeyF1 + (sym - SDLK_F1)));
  if (sym == SDLK_F11 || sym == SDLK_F12)
    return PushExtended(static_cast<char>(viereck::platform::KeyF11 + (sym - SDLK_F11)));
  if (sym == SDLK_TAB && (mod & KMOD_SHIFT)) return PushExtended(viereck::platform::KeyShiftTab);
  bool keypad_moves = (mod & KMOD_NUM) == 0;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Push(13);
    case SDLK_BACKSPACE: return Push(8);
    case SDLK_TAB: return Push(9);
    case SDLK_ESCAPE: return Push(27);
    case SDLK_HOME: return PushExtended(viereck::platform::KeyHome);
    case SDLK_UP: return PushExtended(viereck::platform::KeyUp);
    case SDLK_PAGEUP: return PushExtended(viereck::platform::KeyPgUp);
    case SDLK_LEFT: return PushExtended(viereck::platform::KeyLeft);
    case SDLK_RIGHT: return PushExtended(viereck::platform::KeyRight);
    case SDLK_END: return PushExtended(viereck::platform::KeyEnd);
    case SDLK_DOWN: return PushExtended(viereck::platform::KeyDown);
    case SDLK_PAGEDOWN: return PushExtended(viereck::platform::KeyPgDn);
    case SDLK_INSERT: return PushExtended(viereck::platform::KeyIns);
    case SDLK_DELETE: return PushExtended(viereck::platform::KeyDel);
    default: break;
  }
  if (!keypad_moves) return;  // with Num Lock the keypad types digits as text
  switch (sym) {
    case SDLK_KP_7: return PushExtended(viereck::platform::KeyHome);
    case SDLK_KP_8: return PushExtended(viereck::platform::KeyUp);
    case SDLK_KP_9: return PushExtended(viereck::platform::KeyPgUp);
    case SDLK_KP_4: return PushExtended(viereck::platform::KeyLeft);
    case SDLK_KP_6: return PushExtended(viereck::platform::KeyRight);
    case SDLK_KP_1: return PushExtended(viereck::platform::KeyEnd);
    case SDLK_KP_2: return PushExtended(viereck::platform::KeyDown);
    case SDLK_KP_3: return PushExtended(viereck::platform::KeyPgDn);
    case SDLK_KP_0: return PushExtended(viereck::platform::KeyIns);
    case SDLK_KP_PERIOD: return PushExtended(viereck::platform::KeyDel);
    default: break;
  }
}

void OnEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: return Push(27);  // closing the window ends the picture like a key
    case SDL_KEYDOWN: return Key(event.key);
    case SDL_TEXTINPUT:  // printable keys, as UTF-8 like the terminal sends them
      for (const char* c = event.text.text; *c != '\0'; ++c) Push(*c);
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Draw();
      return;
    case SDL_SYSWMEVENT:  // the window destroyed from outside: no request of ours need fail first
      if (event.syswm.msg->subsystem == SDL_SYSWM_X11 && event.syswm.msg->msg.x11.event.type == DestroyNotify &&
          event.syswm.msg->msg.x11.event.xdestroywindow.window == window.XWindow)
        Lose(Condition::Lost, "the window was destroyed");
      return;
    default: return;
  }
}

// SDL's video, on the display the probe found. The display answered the probe, so a
// refusal now is a busy server turning a new connection away: SDL is given a few more
// tries.
bool StartVideo(char* why, std::size_t why_size, bool* tell) {
  NoSessionBusToStart();
  for (int tries = 1;; ++tries) {
    if (InitVideo()) break;
    if (window.State == Condition::Broken || tries == kVideoTries || AnswerBoundRanOut()) {
      *tell = window.State == Condition::Broken;
      std::snprintf(why, why_size, "window: %s", *tell ? kBrokeInStart : SDL_GetError());
      EndSdl();
      return false;
    }
    EndSdl();
    timespec pause{0, 20 * 1000000L};
    nanosleep(&pause, nullptr);
  }
  // Without a display SDL may settle for a driver that shows nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    std::snprintf(why, why_size, "window: no display (SDL offers only its invisible \"%s\" driver)",
                  driver != nullptr ? driver : "none");
    EndSdl();
    return false;
  }
  return true;
}

// The largest whole scale the display's usable room takes.
int WindowScale() {
  SDL_Rect usable{};
  if (!UsableBounds(&usable)) return 1;
  constexpr int kTitleBar = 40;  // room for the window's frame
  return SDL_max(1, SDL_min(usable.w / kWidth, (usable.h - kTitleBar) / kHeight));
}

// A display of 8 bits or fewer a pixel shows its colours through a colour map that the
// window's pixels do not set: every pixel would be black.
bool ShowsColours(char* why, std::size_t why_size, bool* tell) {
  const Uint32 format = SDL_GetWindowPixelFormat(window.Window);
  if (format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) && SDL_BITSPERPIXEL(format) >= 15)
    return true;
  *tell = true;
  if (format == SDL_PIXELFORMAT_UNKNOWN)
    std::snprintf(why, why_size, "window: SDL cannot draw the display's pixels (a colour map, 8 bits or fewer?)");
  else
    std::snprintf(why, why_size, "window: the display has %d bits a pixel through a colour map; the window needs 15",
                  static_cast<int>(SDL_BITSPERPIXEL(format)));
  return false;
}

// The window and the 8-bit picture it is drawn from, or false and why.
bool MakeWindow(char* why, std::size_t why_size, bool* tell) {
  const int scale = WindowScale();
  window.Picture = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  if (window.State != Condition::Broken) window.Window = NewWindow(kWidth * scale, kHeight * scale);
  if (window.Window != nullptr && window.State != Condition::Broken) SetIcon();
  bool made = window.Window != nullptr && window.Picture != nullptr && window.State != Condition::Broken;
  if (!made) {
    *tell = window.State == Condition::Broken;
    std::snprintf(why, why_size, "window: %s", *tell ? kBrokeInStart : SDL_GetError());
  } else {
    made = ShowsColours(why, why_size, tell);
  }
  if (made) {
    SDL_Color colors[16];
    for (int i = 0; i < 16; ++i)
      colors[i] = {window.Palette[3 * i], window.Palette[3 * i + 1], window.Palette[3 * i + 2], 255};
    SDL_SetPaletteColors(window.Picture->format->palette, colors, 0, 16);
    return true;
  }
  if (window.Window != nullptr && window.State != Condition::Broken) DestroyWindow();
  if (window.Picture != nullptr) SDL_FreeSurface(window.Picture);
  window.Window = nullptr;
  window.Picture = nullptr;
  EndSdl();
  return false;
}

// The display connection behind SDL's window, whose descriptor joins the program's
// wait. On X, a window destroyed from outside is told by its events and failed
// requests; on Wayland the compositor's socket is found through the client library SDL
// has loaded.
void WatchDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window.Window, &info) != SDL_TRUE) return;
  if (info.subsystem == SDL_SYSWM_WAYLAND) {
    // SDL's header may leave its Wayland member out; it begins with the wl_display.
    void* display = nullptr;
    std::memcpy(&display, &info.info, sizeof display);
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    auto get_fd = wayland != nullptr ? reinterpret_cast<int (*)(void*)>(dlsym(wayland, "wl_display_get_fd")) : nullptr;
    if (get_fd != nullptr && display != nullptr) window.Descriptor = get_fd(display);
    return;
  }
  if (info.subsystem != SDL_SYSWM_X11) return;
  window.XWindow = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (xlib.SetIOErrorExitHandler != nullptr) xlib.SetIOErrorExitHandler(info.info.x11.display, OnIoErrorExit, nullptr);
  window.XDisplay = info.info.x11.display;
  window.Descriptor = xlib.ConnectionFd != nullptr ? xlib.ConnectionFd(window.XDisplay) : -1;
}

bool Open(const ViereckWindowHost* host, const uint8_t* palette, char* why, std::size_t why_size, bool* tell) {
  *tell = false;
  if (window.State == Condition::Abandoned) {
    std::snprintf(why, why_size, "window: the display was lost earlier in this run");
    return false;
  }
  window.Host = host;
  window.State = Condition::Closed;
  window.XDisplay = nullptr;
  window.XWindow = 0;
  window.Descriptor = -1;
  window.KeyCount = 0;
  window.Pixels = nullptr;  // black until the first picture comes
  std::memcpy(window.Palette, palette, sizeof window.Palette);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and the fault traps stay the program's
  // The window's own pixels, no renderer behind them: a renderer needs OpenGL, which
  // makes SDL build the window twice and costs the start a good deal.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only a display that answers: probing an absent one talks on standard error, and a
  // hung one would hold SDL for ever.
  const char* driver = nullptr;
  if (!ChooseDisplay(why, why_size, tell, &driver)) return false;
  if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (xlib.Connect != nullptr) {
    xlib.SetIOErrorHandler(OnIoError);
    xlib.SetErrorHandler(OnXError);  // SDL puts its own in front and passes errors on
  }
  // The display answered the probe; SDL's own connection may still find it silent (a
  // server stopped just now): the start too is bounded, and given up after the bound.
  ArmAnswerBound();
  const bool made = StartVideo(why, why_size, tell) && MakeWindow(why, why_size, tell);
  if (DisarmAnswerBound()) {
    if (made) {  // its connection was shut down with the others: SDL is left as it is
      window.State = Condition::Broken;
      EndSdl();
    }
    *tell = true;
    const bool wayland = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    const char* name = SDL_getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    std::snprintf(why, why_size, "window: the display %s=%s does not answer SDL's connection (waited %d s)",
                  wayland ? "WAYLAND_DISPLAY" : "DISPLAY", name != nullptr ? name : "",
                  viereck::window::kAnswerMs / 1000);
    return false;
  }
  if (!made) return false;
  window.State = Condition::Standing;
  WatchDisplay();
  return true;
}

void Present(const uint8_t* pixels) {
  if (!Standing()) return;
  window.Pixels = pixels;
  Draw();
}

int Descriptor() { return Standing() ? window.Descriptor : -1; }

// Until a pump brings nothing: handling an event may read the display's next ones into
// Xlib's queue (a redraw waits for its reply), where no poll of the descriptor sees
// them, and SDL_PollEvent pumps only once a round.
void HandleEvents() {
  SDL_Event event;
  for (bool any = true; any && Standing();) {
    PumpEvents();
    any = false;
    while (Standing() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      any = true;
      OnEvent(event);
    }
  }
}

std::size_t TakeKeys(char* keys, std::size_t room) {
  HandleEvents();
  if (!Standing()) {
    if (room == 0 || window.State == Condition::Closed) return 0;
    keys[0] = 27;
    return 1;
  }
  std::size_t n = static_cast<std::size_t>(window.KeyCount) < room ? window.KeyCount : room;
  std::memcpy(keys, window.Keys, n);
  std::memmove(window.Keys, window.Keys + n, window.KeyCount - n);
  window.KeyCount -= static_cast<int>(n);
  return n;
}

// SDL would talk to a server that is gone, or wait for ever on one that has stopped
// answering: it is then left as it is, window and all.
void Abandon() {
  window.State = Condition::Abandoned;
  DropProbeConnection();
}

void TakeDown() {
  DestroyWindow();
  SDL_FreeSurface(window.Picture);
  window.Window = nullptr;
  window.Picture = nullptr;
  EndSdl();
  if (window.State != Condition::Abandoned) window.State = Condition::Closed;
}

void Close() {
  window.Pixels = nullptr;
  window.XWindow = 0;
  switch (window.State) {
    case Condition::Standing:
      if (DisplayAnswers()) {
        TakeDown();
      } else {
        window.Host->Lost("the display does not answer");
        Abandon();
      }
      break;
    case Condition::Lost:
      if (DisplayAnswers())
        TakeDown();
      else
        Abandon();
      break;
    case Condition::Broken: Abandon(); break;
    case Condition::Closed:
    case Condition::Abandoned: break;
  }
  window.XDisplay = nullptr;
  window.Descriptor = -1;
}

constexpr ViereckWindowApi kApi = {.Version = kViereckWindowVersion,
                                   .Open = Open,
                                   .Present = Present,
                                   .Descriptor = Descriptor,
                                   .TakeKeys = TakeKeys,
                                   .Close = Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ViereckWindowApi* ViereckWindowEntry() { return &kApi; }
