// Preloaded: SDL's connection to the X server (the first made through the dynamic
// linker; the program's own probe asks libxcb by its handle) breaks after
// XCB_BREAK_AFTER writes on it, as a cut ssh -X forward or a killed server breaks it
// while the window starts.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/uio.h>

static void* broken;  // the connection to break
static int writes;

static void* Next(const char* name) { return dlsym(dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD), name); }

void* xcb_connect(const char* name, int* screen) {
  static int calls;
  void* (*next)(const char*, int*) = (void* (*)(const char*, int*))Next("xcb_connect");
  void* connection = next(name, screen);
  if (++calls == 1) broken = connection;
  return connection;
}

int xcb_writev(void* c, struct iovec* vector, int count, unsigned long long requests) {
  int (*next)(void*, struct iovec*, int, unsigned long long) =
      (int (*)(void*, struct iovec*, int, unsigned long long))Next("xcb_writev");
  if (c == broken && writes++ == atoi(getenv("XCB_BREAK_AFTER") ? getenv("XCB_BREAK_AFTER") : "0")) {
    int (*fd)(void*) = (int (*)(void*))Next("xcb_get_file_descriptor");
    shutdown(fd(c), SHUT_RDWR);
  }
  return next(c, vector, count, requests);
}
