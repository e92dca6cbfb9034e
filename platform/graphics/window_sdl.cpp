// The window module: a window "Viereck" that shows the 640 by 480 picture enlarged by
// the largest whole factor that fits the display, and hands the keys typed in it to
// the console with the terminal's codes.

// Before Xlib, whose Status macro would meet the key decoder's field of that name.
#include "platform/console/terminal.h"
#include "surface.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window_module.h"

namespace {

constexpr int kWidth = viereck::platform::kScreenWidth;
constexpr int kHeight = viereck::platform::kScreenHeight;

// How long a display may take to answer a new connection before it counts as hung.
constexpr int kAnswerMs = 2000;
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

// libX11, as SDL loads it: its error handlers are set here, so that no broken connection
// or destroyed window ends the process inside the library.
struct Xlib {
  // The probe's connection: libxcb's, one round trip with the user's authorisation.
  void* (*Connect)(const char*, int*);
  int (*ConnectionHasError)(void*);
  void (*Disconnect)(void*);
  // A round trip on it, bounded: the display still answers.
  xcb_get_input_focus_cookie_t (*GetInputFocus)(xcb_connection_t*);
  int (*Flush)(xcb_connection_t*);
  int (*FileDescriptor)(xcb_connection_t*);
  int (*PollForReply)(xcb_connection_t*, unsigned int, void**, xcb_generic_error_t**);
  XIOErrorHandler (*SetIOErrorHandler)(XIOErrorHandler);
  void (*SetIOErrorExitHandler)(Display*, XIOErrorExitHandler, void*);  // libX11 1.8 on; may be null
  XErrorHandler (*SetErrorHandler)(XErrorHandler);
  int (*ConnectionFd)(Display*);  // XConnectionNumber
};
constinit Xlib xlib = {};

bool LoadXlib() {
  if (xlib.Connect != nullptr) return true;
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  void* xcb = handle != nullptr ? dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (xcb == nullptr) return false;
  xlib.Connect = reinterpret_cast<decltype(xlib.Connect)>(dlsym(xcb, "xcb_connect"));
  xlib.ConnectionHasError = reinterpret_cast<decltype(xlib.ConnectionHasError)>(dlsym(xcb, "xcb_connection_has_error"));
  xlib.Disconnect = reinterpret_cast<decltype(xlib.Disconnect)>(dlsym(xcb, "xcb_disconnect"));
  xlib.GetInputFocus = reinterpret_cast<decltype(xlib.GetInputFocus)>(dlsym(xcb, "xcb_get_input_focus"));
  xlib.Flush = reinterpret_cast<decltype(xlib.Flush)>(dlsym(xcb, "xcb_flush"));
  xlib.FileDescriptor = reinterpret_cast<decltype(xlib.FileDescriptor)>(dlsym(xcb, "xcb_get_file_descriptor"));
  xlib.PollForReply = reinterpret_cast<decltype(xlib.PollForReply)>(dlsym(xcb, "xcb_poll_for_reply"));
  xlib.SetIOErrorHandler = reinterpret_cast<decltype(xlib.SetIOErrorHandler)>(dlsym(handle, "XSetIOErrorHandler"));
  xlib.SetIOErrorExitHandler =
      reinterpret_cast<decltype(xlib.SetIOErrorExitHandler)>(dlsym(handle, "XSetIOErrorExitHandler"));
  xlib.SetErrorHandler = reinterpret_cast<decltype(xlib.SetErrorHandler)>(dlsym(handle, "XSetErrorHandler"));
  xlib.ConnectionFd = reinterpret_cast<decltype(xlib.ConnectionFd)>(dlsym(handle, "XConnectionNumber"));
  if (xlib.Connect == nullptr || xlib.ConnectionHasError == nullptr || xlib.Disconnect == nullptr ||
      xlib.GetInputFocus == nullptr || xlib.Flush == nullptr || xlib.FileDescriptor == nullptr ||
      xlib.PollForReply == nullptr || xlib.SetIOErrorHandler == nullptr || xlib.SetErrorHandler == nullptr) {
    xlib = {};
    return false;
  }
  return true;
}

constexpr char kBroke[] = "the connection to the X server broke";

// Xlib's own handler prints and calls exit(1). Before the window stands, or with a
// libX11 that cannot go on after a broken connection, the program stops as a window
// that could not start; afterwards the handler returns and the exit handler below
// lets the run go on.
int OnIoError(Display* display) {
  if (display == nullptr || display != window.XDisplay || xlib.SetIOErrorExitHandler == nullptr)
    window.Host->StartFailed(window.XDisplay == nullptr
                                 ? "window: the connection to the X server broke while the window started"
                                 : "window: the connection to the X server broke");
  return 0;
}

// Where a call into SDL comes back to when the connection breaks inside it: SDL goes on
// after a broken connection as if its requests had answered, and reads the null replies
// (a killed server's last events, a focus change among them, end in a crash).
jmp_buf escape;
constinit bool guarded = false;

void OnIoErrorExit(Display*, void*) {
  Lose(Condition::Broken, kBroke);
  if (guarded) {
    guarded = false;
    longjmp(escape, 1);  // only C frames of SDL and Xlib lie between; they are not entered again
  }
}

// Runs `step`, which calls SDL for the standing window, so that a broken connection
// leaves it at once.
void Guard(void (*step)()) {
  if (guarded) return step();
  if (setjmp(escape) != 0) return;
  guarded = true;
  step();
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

// One connection to the X server, in a thread of its own so that a server that accepts
// but never answers (a stopped one) cannot hold the program: after kAnswerMs the thread
// is left waiting and the display counts as hung.
enum class Answer { Absent, Answers, Hung };

// Set while a thread of an earlier try still waits for its server.
constinit volatile bool probe_running = false;
// The probe's connection, held while the window stands: SDL's own connection follows
// at once (a server whose last client goes resets itself, as Xvfb under xvfb-run does,
// and SDL's connection then waited some 40 ms), and before SDL takes the window down
// it tells whether the display still answers.
constinit std::atomic<void*> probe_connection = nullptr;

void DropProbeConnection() {
  if (void* connection = probe_connection.exchange(nullptr)) xlib.Disconnect(connection);
}

// One round trip on the probe's connection within kAnswerMs. A display that has stopped
// answering (a stopped server, a stalled connection) would hold SDL's teardown for ever.
bool DisplayAnswers() {
  auto* connection = static_cast<xcb_connection_t*>(probe_connection.load());
  if (connection == nullptr) return true;  // Wayland, or no probe: nothing to ask
  const unsigned int sequence = xlib.GetInputFocus(connection).sequence;
  if (xlib.Flush(connection) <= 0) return false;
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xlib.PollForReply(connection, sequence, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      return true;
    }
    const int left = kAnswerMs - static_cast<int>(SDL_GetTicks() - start);
    if (xlib.ConnectionHasError(connection) != 0 || left <= 0) return false;
    pollfd ready{xlib.FileDescriptor(connection), POLLIN, 0};
    poll(&ready, 1, left);
  }
}

void* ProbeThread(void* argument) {
  int done = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  // A busy server turns connections away while its queue of new ones is full; a few
  // quick tries tell that from a server that is not there (63 ms at most).
  char answer = 'n';
  void* connection = nullptr;
  for (int pause_ms = 1; pause_ms <= 32; pause_ms *= 2) {
    connection = xlib.Connect(nullptr, nullptr);
    if (xlib.ConnectionHasError(connection) == 0) {
      answer = 'y';
      break;
    }
    xlib.Disconnect(connection);
    connection = nullptr;
    timespec pause{0, pause_ms * 1000000L};
    nanosleep(&pause, nullptr);
  }
  probe_connection.store(connection);
  probe_running = false;
  ssize_t n = send(done, &answer, 1, MSG_NOSIGNAL);  // nobody may be listening any more
  (void)n;
  close(done);
  return nullptr;
}

Answer ProbeX() {
  if (probe_running) return Answer::Hung;
  int done[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, done) != 0) return Answer::Answers;  // try without a bound
  pthread_t thread;
  probe_running = true;
  if (pthread_create(&thread, nullptr, ProbeThread, reinterpret_cast<void*>(static_cast<intptr_t>(done[1]))) != 0) {
    probe_running = false;
    close(done[0]);
    close(done[1]);
    return Answer::Answers;
  }
  pthread_detach(thread);
  pollfd fd{done[0], POLLIN, 0};
  int ready;
  do ready = poll(&fd, 1, kAnswerMs);
  while (ready < 0 && errno == EINTR);
  char answer = 'h';
  if (ready > 0 && recv(done[0], &answer, 1, 0) != 1) answer = 'h';
  close(done[0]);
  return answer == 'y' ? Answer::Answers : answer == 'n' ? Answer::Absent : Answer::Hung;
}

// The Wayland compositor, by its socket: a wl_display.sync must bring an answer. Done by
// hand, since the client library talks on standard error when there is none.
Answer ProbeWayland(const char* name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const char* folder = SDL_getenv("XDG_RUNTIME_DIR");
  int length = name[0] == '/' ? std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name)
               : folder != nullptr && folder[0] == '/'
                   ? std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder, name)
                   : -1;
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof address.sun_path) return Answer::Absent;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Answer::Absent;
  Answer answer = Answer::Absent;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // Object 1 (wl_display), request 0 (sync), 12 bytes, new callback object 2.
    const uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
    answer = Answer::Hung;
    if (send(fd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync)) {
      pollfd ready{fd, POLLIN, 0};
      int n;
      do n = poll(&ready, 1, kAnswerMs);
      while (n < 0 && errno == EINTR);
      char reply[64];
      if (n > 0) answer = recv(fd, reply, sizeof reply, 0) > 0 ? Answer::Answers : Answer::Absent;
    }
  }
  close(fd);
  return answer;
}

// Which of the displays named in the environment answer: the SDL video driver to use,
// or false and why none.
bool ChooseDisplay(char* why, std::size_t why_size, bool* tell) {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  bool has_x11 = x11 != nullptr && *x11 != '\0', has_wayland = wayland != nullptr && *wayland != '\0';
  Answer x = Answer::Absent, w = Answer::Absent;
  if (has_x11) x = LoadXlib() ? ProbeX() : Answer::Answers;  // without libX11 SDL finds no X either
  if (has_wayland) w = ProbeWayland(wayland);
  if (x == Answer::Answers && w != Answer::Answers) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (w == Answer::Answers && x != Answer::Answers) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  if (x == Answer::Answers || w == Answer::Answers) return true;
  if (x == Answer::Hung || w == Answer::Hung) {
    *tell = true;
    std::snprintf(why, why_size, "window: the display %s%s does not answer (waited %d s)",
                  x == Answer::Hung ? "DISPLAY=" : "WAYLAND_DISPLAY=", x == Answer::Hung ? x11 : wayland,
                  kAnswerMs / 1000);
    return false;
  }
  int n = std::snprintf(why, why_size, "window: no display:");
  if (has_x11 && n >= 0 && static_cast<std::size_t>(n) < why_size)
    n += std::snprintf(why + n, why_size - n, " DISPLAY=%s lets no window in", x11);
  if (has_wayland && n >= 0 && static_cast<std::size_t>(n) < why_size)
    n += std::snprintf(why + n, why_size - n, "%s WAYLAND_DISPLAY=%s names no compositor", has_x11 ? "," : "", wayland);
  return false;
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
// both anew.
void EndSdl() {
  SDL_Quit();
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
  SDL_Surface* target = SDL_GetWindowSurface(window.Window);
  if (target == nullptr) return;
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
  SDL_UpdateWindowSurface(window.Window);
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

void Handle(const SDL_Event& event) {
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

bool Open(const ViereckWindowHost* host, const uint8_t* palette, char* why, std::size_t why_size, bool* tell) {
  *tell = false;
  if (window.State == Condition::Abandoned) {
    std::snprintf(why, why_size, "window: the display was lost earlier in this run");
    return false;
  }
  window.Host = host;
  window.XDisplay = nullptr;
  window.XWindow = 0;
  window.Descriptor = -1;
  window.KeyCount = 0;
  std::memcpy(window.Palette, palette, sizeof window.Palette);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and the fault traps stay the program's
  // The window's own pixels, no renderer behind them: a renderer needs OpenGL, which
  // makes SDL build the window twice and costs the start a good deal.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only a display that answers: probing an absent one talks on standard error, and a
  // hung one would hold SDL for ever.
  if (!ChooseDisplay(why, why_size, tell)) return false;
  if (xlib.Connect != nullptr) {
    xlib.SetIOErrorHandler(OnIoError);
    xlib.SetErrorHandler(OnXError);  // SDL puts its own in front and passes errors on
  }
  // The display answered the probe, so a refusal now is a busy server turning a new
  // connection away: SDL is given a few more tries.
  NoSessionBusToStart();
  int tries = 1;
  while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (tries++ == kVideoTries) {
      std::snprintf(why, why_size, "window: %s", SDL_GetError());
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
  int scale = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    constexpr int kTitleBar = 40;  // room for the window's frame
    scale = SDL_min(usable.w / kWidth, (usable.h - kTitleBar) / kHeight);
    if (scale < 1) scale = 1;
  }
  window.Picture = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  window.Window = SDL_CreateWindow("Viereck", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                                   kHeight * scale, SDL_WINDOW_SHOWN);
  if (window.Window == nullptr || window.Picture == nullptr) {
    std::snprintf(why, why_size, "window: %s", SDL_GetError());
    if (window.Window != nullptr) SDL_DestroyWindow(window.Window);
    if (window.Picture != nullptr) SDL_FreeSurface(window.Picture);
    window.Window = nullptr;
    window.Picture = nullptr;
    EndSdl();
    return false;
  }
  SDL_Color colors[16];
  for (int i = 0; i < 16; ++i)
    colors[i] = {window.Palette[3 * i], window.Palette[3 * i + 1], window.Palette[3 * i + 2], 255};
  SDL_SetPaletteColors(window.Picture->format->palette, colors, 0, 16);
  window.Pixels = nullptr;  // black until the first picture comes
  window.State = Condition::Standing;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window.Window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    window.XWindow = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (xlib.SetIOErrorExitHandler != nullptr)
      xlib.SetIOErrorExitHandler(info.info.x11.display, OnIoErrorExit, nullptr);
    window.XDisplay = info.info.x11.display;
    window.Descriptor = xlib.ConnectionFd != nullptr ? xlib.ConnectionFd(window.XDisplay) : -1;
  }
  return true;
}

void Present(const uint8_t* pixels) {
  if (!Standing()) return;
  window.Pixels = pixels;
  Guard(Draw);
}

void HandleEvents() {
  SDL_Event event;
  while (Standing() && SDL_PollEvent(&event)) Handle(event);
}

int Descriptor() { return Standing() ? window.Descriptor : -1; }

std::size_t TakeKeys(char* keys, std::size_t room) {
  if (!Standing()) {
    if (room == 0 || window.State == Condition::Closed) return 0;
    keys[0] = 27;
    return 1;
  }
  Guard(HandleEvents);
  if (!Standing()) return TakeKeys(keys, room);
  std::size_t n = static_cast<std::size_t>(window.KeyCount) < room ? window.KeyCount : room;
  std::memcpy(keys, window.Keys, n);
  std::memmove(window.Keys, window.Keys + n, window.KeyCount - n);
  window.KeyCount -= static_cast<int>(n);
  return n;
}

void TakeDown() {
  SDL_DestroyWindow(window.Window);  // a window destroyed from outside: the failed requests end nothing
  SDL_FreeSurface(window.Picture);
  window.Window = nullptr;
  window.Picture = nullptr;
  EndSdl();
}

// SDL would talk to a server that is gone, or wait for ever on one that has stopped
// answering: it is then left as it is, window and all.
void Abandon() {
  window.State = Condition::Abandoned;
  DropProbeConnection();
}

// After the window was taken down, or the connection broke while it was.
void Closed() {
  if (window.State == Condition::Broken)
    Abandon();
  else
    window.State = Condition::Closed;
}

void Close() {
  window.Pixels = nullptr;
  window.XWindow = 0;
  switch (window.State) {
    case Condition::Standing:
      if (!DisplayAnswers()) {
        window.Host->Lost("the display does not answer");
        Abandon();
        break;
      }
      Guard(TakeDown);
      Closed();
      break;
    case Condition::Lost:
      if (!DisplayAnswers()) {
        Abandon();
        break;
      }
      Guard(TakeDown);
      Closed();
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
