// The window driver: loads the window module next to the program (or in
// ../lib/viereck/ from it, where it is installed) and hands it the surface.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/console.h"
#include "platform/console/input_wait.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"
#include "platform/graphics/graph_driver.h"
#include "platform/graphics/window_module.h"

namespace viereck::platform {
namespace {

static_assert(sizeof(Rgb) == 3, "the module reads the palette as 48 bytes");

struct WindowState {
  const ViereckWindowApi* Api;  // null until the module is loaded
  int Keyboard = -1;            // the window's keys in the console's wait; -1 none
};
constinit WindowState window = {};

// Without a descriptor to wait on, the window is asked this often.
constexpr int kUndescribedMs = 10;

void WindowLost(const char* why) { SayOnError("viereck: window: the display was lost (%s); the picture ends\n", why); }

// As a window that could not start: the reason, the graphics error, exit code 1.
[[noreturn]] void WindowStartFailed(const char* why) {
  SayOnError("viereck: no graphics: %s\n", why);
  ConsoleWriteLn("BGI Error: Graphics not initialized (use InitGraph)");
  Terminate(1);
}

constexpr ViereckWindowHost kHost = {.Lost = WindowLost, .StartFailed = WindowStartFailed};

#if VIERECK_HAVE_SDL2
// The console's reader of the window's keys, called in its wait.
std::size_t ReadKeys(char* keys, std::size_t room) {
  std::size_t n = 0;
  {
    QuietArithmetic quiet;
    n = window.Api->TakeKeys(keys, room);
  }
  if (n == room) {
    WakeInputSource(window.Keyboard);  // more may wait in the module
  } else if (window.Api->Descriptor() < 0) {
    WakeInputSourceAfter(window.Keyboard, kUndescribedMs);
  }
  return n;
}

// SDL, libX11 and the window's pixels need about 19 MB of address space beyond the
// program at scale 2, more at larger scales; their start-up aborts when memory runs out
// rather than failing. So a window is tried only with twice that much room under the
// limits of address space and data.
constexpr long long kWindowRoomBytes = 40LL << 20;

// What the limit leaves free, in bytes; -1 without a limit.
long long Room(int resource, int statm_field) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  char text[256] = {};
  int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  // Fields in pages: size resident shared text lib data dt.
  long long fields[7] = {};
  if (std::sscanf(text, "%lld %lld %lld %lld %lld %lld %lld", &fields[0], &fields[1], &fields[2], &fields[3],
                  &fields[4], &fields[5], &fields[6]) < 6)
    return -1;
  long long used = fields[statm_field] * sysconf(_SC_PAGESIZE);
  long long room = static_cast<long long>(limit.rlim_cur) - used;
  return room > 0 ? room : 0;
}

bool RoomForWindow(DriverFailure& why) {
  struct {
    int Resource, Field;
    const char* Name;
  } const limits[] = {{RLIMIT_AS, 0, "address space (ulimit -v)"}, {RLIMIT_DATA, 5, "data (ulimit -d)"}};
  for (const auto& l : limits) {
    long long room = Room(l.Resource, l.Field);
    if (room >= 0 && room < kWindowRoomBytes) {
      Explain(why, "window: not enough memory: the limit of %s leaves %lld MB, a window needs about %lld MB", l.Name,
              room >> 20, kWindowRoomBytes >> 20);
      why.Tell = true;
      return false;
    }
  }
  return true;
}

// A library that aborts while the window starts (memory ran out in spite of the room
// above) ends the run as a window that could not start, with the reason.
char abort_reason[200];
void OnAbortInStart(int) { WindowStartFailed(abort_reason); }
#endif

#if VIERECK_HAVE_SDL2
// Where the module may be: beside the program, or in ../lib/viereck/ from it.
bool LoadModule(DriverFailure& why) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    Explain(why, "window: cannot find the program's own folder");
    return false;
  }
  self[n] = '\0';
  char* slash = std::strrchr(self, '/');
  if (slash != nullptr) slash[1] = '\0';
  const char* const places[] = {"", "../lib/viereck/"};
  char path[PATH_MAX + 64];
  const char* error = nullptr;
  for (const char* place : places) {
    std::snprintf(path, sizeof path, "%s%s%s", self, place, kViereckWindowModule);
    if (access(path, F_OK) != 0) continue;
    void* handle = nullptr;
    {
      QuietArithmetic quiet;
      handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
      error = dlerror();
      continue;
    }
    auto entry = reinterpret_cast<const ViereckWindowApi* (*)()>(dlsym(handle, kViereckWindowEntry));
    const ViereckWindowApi* api = entry != nullptr ? entry() : nullptr;
    if (api == nullptr || api->Version != kViereckWindowVersion) {
      Explain(why, "window: %s does not fit this program", path);
      return false;
    }
    window.Api = api;
    return true;
  }
  if (error != nullptr)
    Explain(why, "window: %s", error);
  else
    Explain(why, "window: %s not found beside the program nor in %s../lib/viereck/", kViereckWindowModule, self);
  return false;
}
#endif

bool Open(std::string_view, DriverFailure& why) {
#if !VIERECK_HAVE_SDL2
  Explain(why, "window: this viereck was built without SDL2");
  return false;
#else
  // Without either a display is not there, and SDL is not even loaded.
  if (!Environment().HasDisplay) {
    Explain(why, "window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return false;
  }
  if (!RoomForWindow(why)) return false;
  if (window.Api == nullptr && !LoadModule(why)) return false;
  long long room = Room(RLIMIT_AS, 0);
  if (room >= 0)
    std::snprintf(abort_reason, sizeof abort_reason,
                  "window: a library aborted while the window started: not enough memory (%lld MB left of the address "
                  "space limit)",
                  room >> 20);
  else
    std::snprintf(abort_reason, sizeof abort_reason, "window: a library aborted while the window started");
  struct sigaction guard {
  }, saved{};
  guard.sa_handler = OnAbortInStart;
  sigemptyset(&guard.sa_mask);
  sigaction(SIGABRT, &guard, &saved);
  QuietArithmetic quiet;
  bool open = window.Api->Open(&kHost, &kPalette[0].R, why.Text, sizeof why.Text, &why.Tell);
  sigaction(SIGABRT, &saved, nullptr);
  if (open) {
    window.Keyboard = AttachKeyboard(window.Api->Descriptor(), ReadKeys);
    WakeInputSource(window.Keyboard);  // what came while the window started
  }
  return open;
#endif
}

// Showing the picture reads what the display has sent meanwhile: the window's keys are
// looked at in the next wait.
void Present(const Surface& screen) {
  {
    QuietArithmetic quiet;
    window.Api->Present(&screen.Pixels[0][0]);
  }
  WakeInputSource(window.Keyboard);
}

void Close(const Surface&) {
  DetachKeyboard(window.Keyboard);
  window.Keyboard = -1;
  QuietArithmetic quiet;
  window.Api->Close();
}

}  // namespace

const GraphDriver kWindowDriver = {.Name = "window", .Open = Open, .Present = Present, .FrameMs = 15, .Close = Close};

}  // namespace viereck::platform
