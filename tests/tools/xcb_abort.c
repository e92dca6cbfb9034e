// Preloaded: the second connection to the X server (SDL's, after the program's own
// first one) aborts inside libxcb, as it does when memory runs out there.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
void* xcb_connect(const char* name, int* screen) {
  static int calls;
  if (++calls == 2) abort();
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  void* (*next)(const char*, int*) = (void* (*)(const char*, int*))dlsym(xcb, "xcb_connect");
  return next(name, screen);
}
