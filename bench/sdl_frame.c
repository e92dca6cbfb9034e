/* The floor of the window's first frame: a plain C program on SDL2 that opens a window
   "Viereck" of 640 by 480 pixels (times the scale the usable screen allows, as the
   program's window does), shows one frame of dark grey, waits for a byte on standard
   input and exits. Like the program it draws into SDL's window surface without a
   renderer, so both pay the same for SDL's start and the first frame buffer.
   sdl_frame -t first starts a thread that ends at once, as the program's display probe
   does: from then on the C library locks every getc, and libX11 reads the locale's
   Compose table at SDL's start a character at a time. */
#include <SDL.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

static void* Nothing(void* arg) { return arg; }

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "-t") == 0) {
    pthread_t thread;
    if (pthread_create(&thread, NULL, Nothing, NULL) != 0 || pthread_join(thread, NULL) != 0) return 1;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = SDL_min(usable.w / 640, (usable.h - 40) / 480);
    if (scale < 1) scale = 1;
  }
  SDL_Window* window = SDL_CreateWindow("Viereck", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                        480 * scale, SDL_WINDOW_SHOWN);
  if (window == NULL) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == NULL) return 1;
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0x55, 0x55, 0x55));
  SDL_UpdateWindowSurface(window);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  char key;
  if (read(0, &key, 1) < 0) return 1;
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
