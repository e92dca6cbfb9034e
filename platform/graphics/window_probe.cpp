// The displays probed before SDL starts; see window_probe.h.
#include "window_probe.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace viereck::window {

constinit Xlib xlib = {};

namespace {

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// One connection to the X server, in a thread of its own so that a server that accepts
// but never answers (a stopped one) cannot hold the program: after kAnswerMs the thread
// is left waiting and the display counts as hung.
enum class Answer { Absent, Answers, Hung };

// Set while a thread of an earlier try still waits for its server.
constinit std::atomic<bool> probe_running = false;
// The probe's connection, held while the window stands: SDL's own connection follows
// at once (a server whose last client goes resets itself, as Xvfb under xvfb-run does,
// and SDL's connection then waited some 40 ms), and before SDL takes the window down
// it tells whether the display still answers.
constinit std::atomic<void*> probe_connection = nullptr;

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
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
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

}  // namespace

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
  const long long start = NowMs();
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xlib.PollForReply(connection, sequence, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      return true;
    }
    const int left = kAnswerMs - static_cast<int>(NowMs() - start);
    if (xlib.ConnectionHasError(connection) != 0 || left <= 0) return false;
    pollfd ready{xlib.FileDescriptor(connection), POLLIN, 0};
    poll(&ready, 1, left);
  }
}

bool ChooseDisplay(char* why, std::size_t why_size, bool* tell, const char** driver) {
  *driver = nullptr;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool has_x11 = x11 != nullptr && *x11 != '\0', has_wayland = wayland != nullptr && *wayland != '\0';
  Answer x = Answer::Absent, w = Answer::Absent;
  if (has_x11) x = LoadXlib() ? ProbeX() : Answer::Answers;  // without libX11 SDL finds no X either
  if (has_wayland) w = ProbeWayland(wayland);
  if (x == Answer::Answers && w != Answer::Answers) *driver = "x11";
  if (w == Answer::Answers && x != Answer::Answers) *driver = "wayland";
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

}  // namespace viereck::window
