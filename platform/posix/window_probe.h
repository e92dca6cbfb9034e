// The window module's look at the displays before SDL starts, and its own connection
// to the X server beside SDL's: which display named in the environment answers within
// a bound (a stopped server accepts and never answers), and whether it still answers
// before SDL takes the window down. Inside the module only.
#pragma once

#include <SDL_syswm.h>
#include <xcb/xcb.h>

#include <cstddef>

namespace viereck::window {

// How long a display may take to answer a new connection before it counts as hung.
constexpr int kAnswerMs = 2000;

// libX11, as SDL loads it: its error handlers are set here, so that no broken connection
// or destroyed window ends the process inside the library.
struct Xlib {
  // The probe's connection, made in a child process: libxcb's, with the user's
  // authorisation; its socket is what the program keeps of it.
  void* (*Connect)(const char*, int*);
  int (*ConnectionHasError)(void*);
  const xcb_setup_t* (*Setup)(xcb_connection_t*);
  void (*Disconnect)(void*);
  int (*FileDescriptor)(xcb_connection_t*);
  XIOErrorHandler (*SetIOErrorHandler)(XIOErrorHandler);
  void (*SetIOErrorExitHandler)(Display*, XIOErrorExitHandler, void*);  // libX11 1.8 on; may be null
  XErrorHandler (*SetErrorHandler)(XErrorHandler);
  int (*ConnectionFd)(Display*);  // XConnectionNumber
};
extern Xlib xlib;

bool LoadXlib();

// Which of the displays named in the environment answer; false and why when none.
// `*tell`: the reason is worth a line also when a window was only tried (a display that
// does not answer). `*driver`: the SDL video driver to use when only one of X11 and
// Wayland answers, else null.
bool ChooseDisplay(char* why, std::size_t why_size, bool* tell, const char** driver);

// A bound of kAnswerMs on connections made in this process (the probe's where no child
// can be made, SDL's own start): when it runs out, the sockets opened since it was
// armed are shut down, and so every 100 ms after, so that a read waiting for a server
// that does not answer ends as a broken connection. Disarm says whether it ran out.
void ArmAnswerBound();
bool AnswerBoundRanOut();
bool DisarmAnswerBound();

// One round trip on the probe's connection within kAnswerMs; true without one.
bool DisplayAnswers();
// The probe's connection, held while the window stands, closed.
void DropProbeConnection();

}  // namespace viereck::window
