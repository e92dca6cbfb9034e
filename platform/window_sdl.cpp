// The window module: a window "Viereck" that shows the 640 by 480 picture enlarged by
// the largest whole factor that fits the display, and hands the keys typed in it to
// the console with the terminal's codes.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "window_module.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct WindowState {
  const ViereckWindowHost* Host;
  SDL_Window* Window;
  SDL_Surface* Picture;   // the colour numbers as an 8-bit surface, for uncommon window formats
  const uint8_t* Pixels;  // the picture last shown, null before the first
  uint8_t Palette[48];
  Uint32 LastPump;        // SDL ticks of the last pump that found nothing
};
constinit WindowState window = {};

void Push(char c) { window.Host->PushKey(c); }

// All of SDL ends with the window; a later window starts it anew.
void EndSdl() { SDL_Quit(); }

void PushExtended(char code) {
  Push(0);
  Push(code);
}

// Fills the window: black around, the picture in the middle at the largest whole scale.
void Draw() {
  SDL_Surface* target = SDL_GetWindowSurface(window.Window);
  if (target == nullptr) return;
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (window.Pixels != nullptr) {
    int scale = SDL_min(target->w / kWidth, target->h / kHeight);
    if (scale < 1) scale = 1;
    int left = (target->w - kWidth * scale) / 2;
    int top = (target->h - kHeight * scale) / 2;
    if (target->format->BytesPerPixel == 4 && left >= 0 && top >= 0) {
      Uint32 colors[16];
      for (int i = 0; i < 16; ++i)
        colors[i] = SDL_MapRGB(target->format, window.Palette[3 * i], window.Palette[3 * i + 1], window.Palette[3 * i + 2]);
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
      for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + (top + y * scale) * target->pitch) + left;
        const uint8_t* source = window.Pixels + y * kWidth;
        for (int x = 0; x < kWidth; ++x)
          for (int i = 0; i < scale; ++i) row[x * scale + i] = colors[source[x] & 15];
        for (int i = 1; i < scale; ++i)
          std::memcpy(reinterpret_cast<Uint8*>(row) + i * target->pitch, row, sizeof(Uint32) * kWidth * scale);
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
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return PushExtended(static_cast<char>(59 + (sym - SDLK_F1)));
  if (sym == SDLK_F11 || sym == SDLK_F12) return PushExtended(static_cast<char>(133 + (sym - SDLK_F11)));
  if (sym == SDLK_TAB && (mod & KMOD_SHIFT)) return PushExtended(15);
  bool keypad_moves = (mod & KMOD_NUM) == 0;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Push(13);
    case SDLK_BACKSPACE: return Push(8);
    case SDLK_TAB: return Push(9);
    case SDLK_ESCAPE: return Push(27);
    case SDLK_HOME: return PushExtended(71);
    case SDLK_UP: return PushExtended(72);
    case SDLK_PAGEUP: return PushExtended(73);
    case SDLK_LEFT: return PushExtended(75);
    case SDLK_RIGHT: return PushExtended(77);
    case SDLK_END: return PushExtended(79);
    case SDLK_DOWN: return PushExtended(80);
    case SDLK_PAGEDOWN: return PushExtended(81);
    case SDLK_INSERT: return PushExtended(82);
    case SDLK_DELETE: return PushExtended(83);
    default: break;
  }
  if (!keypad_moves) return;  // with Num Lock the keypad types digits as text
  switch (sym) {
    case SDLK_KP_7: return PushExtended(71);
    case SDLK_KP_8: return PushExtended(72);
    case SDLK_KP_9: return PushExtended(73);
    case SDLK_KP_4: return PushExtended(75);
    case SDLK_KP_6: return PushExtended(77);
    case SDLK_KP_1: return PushExtended(79);
    case SDLK_KP_2: return PushExtended(80);
    case SDLK_KP_3: return PushExtended(81);
    case SDLK_KP_0: return PushExtended(82);
    case SDLK_KP_PERIOD: return PushExtended(83);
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
    default: return;
  }
}

bool Open(const ViereckWindowHost* host, const uint8_t* palette, char* why, std::size_t why_size) {
  window.Host = host;
  std::memcpy(window.Palette, palette, sizeof window.Palette);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and the fault traps stay the program's
  // The window's own pixels, no renderer behind them: a renderer needs OpenGL, which
  // makes SDL build the window twice and costs the start a good deal.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only the display that is there: probing an absent one talks on standard error.
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  bool has_x11 = x11 != nullptr && *x11 != '\0', has_wayland = wayland != nullptr && *wayland != '\0';
  if (has_x11 != has_wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, has_x11 ? "x11" : "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::snprintf(why, why_size, "window: %s", SDL_GetError());
    EndSdl();
    return false;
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
  window.LastPump = 0;
  return true;
}

void Present(const uint8_t* pixels) {
  window.Pixels = pixels;
  Draw();
}

// Called by the console's waits: when they come quickly one after the other with
// nothing to do, wait a little for the window, so that a wait does not spin.
void PumpKeys() {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    any = true;
    Handle(event);
  }
  Uint32 now = SDL_GetTicks();
  if (!any && now - window.LastPump < 5 && SDL_WaitEventTimeout(&event, 10)) {
    any = true;
    Handle(event);
  }
  window.LastPump = any ? 0 : SDL_GetTicks();
}

void Close() {
  SDL_DestroyWindow(window.Window);
  SDL_FreeSurface(window.Picture);
  window.Window = nullptr;
  window.Picture = nullptr;
  window.Pixels = nullptr;
  EndSdl();
}

constexpr ViereckWindowApi kApi = {kViereckWindowVersion, Open, Present, PumpKeys, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ViereckWindowApi* ViereckWindowEntry() { return &kApi; }
