// The window driver: loads the window module next to the program (or in
// ../lib/viereck/ from it, where it is installed) and hands it the surface.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "graph_driver.h"
#include "runtime_error.h"
#include "window_module.h"

namespace viereck::platform {
namespace {

static_assert(sizeof(Rgb) == 3, "the module reads the palette as 48 bytes");

struct WindowState {
  const ViereckWindowApi* Api;  // null until the module is loaded
};
constinit WindowState window = {};

void PushFromWindow(char c) { PushKey(c); }
constexpr ViereckWindowHost kHost = {PushFromWindow};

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
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    Explain(why, "window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return false;
  }
  if (window.Api == nullptr && !LoadModule(why)) return false;
  QuietArithmetic quiet;
  return window.Api->Open(&kHost, &kPalette[0].R, why.Text, sizeof why.Text);
#endif
}

void Present(const Surface& screen) {
  QuietArithmetic quiet;
  window.Api->Present(&screen.Pixels[0][0]);
}

void PumpKeys() {
  QuietArithmetic quiet;
  window.Api->PumpKeys();
}

void Close(const Surface&) {
  QuietArithmetic quiet;
  window.Api->Close();
}

}  // namespace

const GraphDriver kWindowDriver = {"window", Open, Present, 15, PumpKeys, nullptr, Close};

}  // namespace viereck::platform
