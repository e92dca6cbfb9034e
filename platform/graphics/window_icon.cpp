#include "window_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <cstddef>

namespace viereck::window {
namespace {

constexpr std::size_t Longs(const IconArt& art) { return 2 + static_cast<std::size_t>(art.Size) * art.Size; }
constexpr std::size_t AllLongs() {
  std::size_t n = 0;
  for (const IconArt& art : kIcons) n += Longs(art);
  return n;
}

// _NET_WM_ICON: each size as its width, its height and its pixels, one 32-bit value
// each, which Xlib takes as a long.
void SetX11Icons(Display* display, ::Window window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);  // SDL's own
  if (x11 == nullptr) return;
  auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  auto change_property = reinterpret_cast<int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int)>(
      dlsym(x11, "XChangeProperty"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  if (intern_atom != nullptr && change_property != nullptr && flush != nullptr) {
    static long values[AllLongs()];
    std::size_t n = 0;
    for (const IconArt& art : kIcons) {
      values[n++] = art.Size;
      values[n++] = art.Size;
      for (int y = 0; y < art.Size; ++y)
        for (int x = 0; x < art.Size; ++x) values[n++] = IconPixel(art, x, y);
    }
    change_property(display, window, intern_atom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), static_cast<int>(n));
    flush(display);
  }
  dlclose(x11);
}

}  // namespace

void SetWindowIcon(SDL_Window* window) {
  constexpr const IconArt& largest = kIcons[sizeof kIcons / sizeof kIcons[0] - 1];
  static Uint32 pixels[largest.Size * largest.Size];
  for (int y = 0; y < largest.Size; ++y)
    for (int x = 0; x < largest.Size; ++x) pixels[y * largest.Size + x] = IconPixel(largest, x, y);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, largest.Size, largest.Size, 32, 4 * largest.Size,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
  // SDL sets one size; X window managers choose among several, and the large one
  // shrunk to a title bar's 16 pixels loses the figure.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    SetX11Icons(info.info.x11.display, info.info.x11.window);
}

}  // namespace viereck::window
