// Destroys a window from outside, as a window manager or another client may.
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d || argc < 2) return 1;
  XDestroyWindow(d, strtoul(argv[1], NULL, 0));
  XCloseDisplay(d);
  return 0;
}
