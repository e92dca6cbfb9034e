// The displays probed before SDL starts; see window_probe.h.
#include "window_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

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

// poll of one descriptor for `events` until `deadline` (NowMs); > 0 when ready.
int PollUntil(int fd, short events, long long deadline) {
  for (;;) {
    const long long left = deadline - NowMs();
    pollfd ready{fd, events, 0};
    const int n = poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The bound on connections in this process. The descriptors open when it is armed are
// kept apart; those above kWatchedDescriptors are not looked at.
constexpr int kWatchedDescriptors = 1024;
constexpr long kAfterBoundMs = 100;

struct AnswerBound {
  bool Armed;
  volatile sig_atomic_t RanOut;
  timer_t Timer;
  struct sigaction Saved;  // the program's SIGALRM
  unsigned char Before[kWatchedDescriptors / 8];
};
constinit AnswerBound bound = {};

bool WasOpen(int fd) { return (bound.Before[fd / 8] >> (fd % 8) & 1) != 0; }

// The timer's SIGALRM shuts the new sockets down; any other SIGALRM is the program's.
void OnBound(int signal_number, siginfo_t* info, void* context) {
  if (info == nullptr || info->si_code != SI_TIMER || info->si_value.sival_ptr != &bound) {
    if ((bound.Saved.sa_flags & SA_SIGINFO) != 0 && bound.Saved.sa_sigaction != nullptr)
      return bound.Saved.sa_sigaction(signal_number, info, context);
    if (bound.Saved.sa_handler != SIG_DFL && bound.Saved.sa_handler != SIG_IGN)
      return bound.Saved.sa_handler(signal_number);
    if (bound.Saved.sa_handler == SIG_IGN) return;
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  int saved_errno = errno;
  bound.RanOut = 1;
  for (int fd = 0; fd < kWatchedDescriptors; ++fd) {
    struct stat info_of {};
    if (!WasOpen(fd) && fstat(fd, &info_of) == 0 && S_ISSOCK(info_of.st_mode)) shutdown(fd, SHUT_RDWR);
  }
  errno = saved_errno;
}

// One connection to the X server, made by a child process so that a server that
// accepts but never answers (a stopped one) cannot hold the program: after kAnswerMs
// the child is left waiting and the display counts as hung. A child, not a thread: once
// a process has had a second thread the C library locks its streams for every
// character, and libX11 reads the locale's Compose table a character at a time when SDL
// starts (about 6 ms of the window's first frame). The child hands the connection's
// socket over and ends; the program keeps the socket.
enum class Answer { Absent, Answers, Hung, Refused, NoScreen };

// What a display that answered said against the window: the server's reason for a
// refusal (its setup reply's own words), or the screen asked for and how many it has.
struct Refusal {
  char Reason[160];
  unsigned Screen, Screens;
};
constinit Refusal refusal = {};

struct Probe {
  // The child of an earlier try still waiting for its server, and the program's end of
  // the socket it answers on; 0 and -1 when none waits.
  pid_t Waiting = 0;
  int WaitingAnswer = -1;
  // A child that has answered, reaped with the connection: its end takes a while (its
  // copy of the program's memory), which the window's start need not wait for. 0 none.
  pid_t Answered = 0;
  // The probe's connection, held while the window stands: SDL's own connection follows
  // at once (a server whose last client goes resets itself, as Xvfb under xvfb-run
  // does, and SDL's connection then waited some 40 ms), and before SDL takes the window
  // down it tells whether the display still answers. -1 when there is none.
  int Connection = -1;
  // The libxcb connection of a probe made in this process, whose socket Connection is;
  // null for a child's.
  void* InProcess = nullptr;
};
constinit Probe probe = {};

void Reap(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The server's reason, as libxcb wrote it on `said` (a pipe, nothing waiting in it when
// empty), into refusal.Reason: its first line, its control characters left out.
bool ReadReason(int said) {
  if (said < 0) return false;
  char text[512];
  std::size_t filled = 0;
  for (pollfd ready{said, POLLIN, 0}; filled < sizeof text && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);) {
    const ssize_t n = read(said, text + filled, sizeof text - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < filled && text[i] != '\n' && kept + 1 < sizeof refusal.Reason; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x20 && text[i] != 0x7f) refusal.Reason[kept++] = text[i];
  while (kept > 0 && refusal.Reason[kept - 1] == ' ') --kept;
  refusal.Reason[kept] = '\0';
  return filled > 0;
}

// One connection by libxcb, kept in `*connection` when the display answers and has the
// screen asked for; a refusal's reason read from `said` (where libxcb's standard error
// goes; -1 for none).
Answer ConnectX(void** connection, int said) {
  int screen = 0;
  void* made = xlib.Connect(nullptr, &screen);
  // A screen the server lacks is an error of libxcb's own since 1.15; older ones take
  // any number, and SDL's libX11 then finds none and goes on to the other drivers.
  if (const int error = xlib.ConnectionHasError(made); error != 0) {
    xlib.Disconnect(made);
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
      refusal.Screen = static_cast<unsigned>(screen);
      refusal.Screens = 0;  // not told
      return Answer::NoScreen;
    }
    return ReadReason(said) ? Answer::Refused : Answer::Absent;
  }
  const xcb_setup_t* setup = xlib.Setup(static_cast<xcb_connection_t*>(made));
  if (setup != nullptr && screen >= 0 && static_cast<unsigned>(screen) >= setup->roots_len) {
    refusal.Screen = static_cast<unsigned>(screen);
    refusal.Screens = setup->roots_len;
    xlib.Disconnect(made);
    return Answer::NoScreen;
  }
  *connection = made;
  return Answer::Answers;
}

// In the child: the connection, its socket sent with 'y'; 'n' when the server is not
// there; 'r' and the server's reason when it refuses; 's' and the screen asked for and
// how many there are when it lacks that screen. Ends the child.
[[noreturn]] void ProbeChild(int answer_end, pid_t parent) {
  // The program's handlers are not the child's (they put the terminal back, discard
  // files, report a failed window), nor are the terminal's keys: every signal waits,
  // and an abort inside libxcb ends the child alone.
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  ::signal(SIGABRT, SIG_DFL);
#ifdef __linux__
  // A child left waiting ends with the program.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
#else
  (void)parent;
#endif
  // libxcb writes a refusing server's reason on standard error: in the child that goes
  // into a pipe, and the reason is the program's to tell. Without the pipe, nowhere;
  // and the pipe may take the descriptor the connection needs, so a display found
  // absent with it is tried again without it.
  const auto to_nowhere = [] {
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0 && nowhere != STDERR_FILENO) {
      dup2(nowhere, STDERR_FILENO);
      close(nowhere);
    }
  };
  int said[2] = {-1, -1};
  if (pipe(said) != 0) {
    said[0] = -1;
    to_nowhere();
  } else {
    dup2(said[1], STDERR_FILENO);
    close(said[1]);
  }
  char text[1 + sizeof refusal.Reason] = {'n'};
  std::size_t text_size = 1;
  int socket_fd = -1;
  for (int pause_ms = 1; pause_ms <= 32; pause_ms *= 2) {
    void* connection = nullptr;
    const Answer answer = ConnectX(&connection, said[0]);
    if (answer == Answer::Absent && said[0] >= 0) {
      close(said[0]);
      said[0] = -1;
      close(STDERR_FILENO);
      to_nowhere();
      continue;
    }
    if (answer == Answer::Answers) {
      text[0] = 'y';
      socket_fd = xlib.FileDescriptor(static_cast<xcb_connection_t*>(connection));
      break;
    }
    if (answer == Answer::Refused) {
      text[0] = 'r';
      text_size = 1 + std::strlen(refusal.Reason);
      std::memcpy(text + 1, refusal.Reason, text_size - 1);
      break;
    }
    if (answer == Answer::NoScreen) {
      text[0] = 's';
      text_size = 1 + std::snprintf(text + 1, sizeof text - 1, "%u %u", refusal.Screen, refusal.Screens);
      break;
    }
    timespec pause{0, pause_ms * 1000000L};
    nanosleep(&pause, nullptr);
  }
  iovec data{text, text_size};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (socket_fd >= 0) {
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* passed = CMSG_FIRSTHDR(&message);
    passed->cmsg_level = SOL_SOCKET;
    passed->cmsg_type = SCM_RIGHTS;
    passed->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(passed), &socket_fd, sizeof(int));
  }
  ssize_t n = sendmsg(answer_end, &message, MSG_NOSIGNAL);  // nobody may be listening any more
  (void)n;
  _exit(0);  // not exit: the program's buffers and exit hooks are not the child's
}

// The child's answer on `fd`, with the connection's socket in `*connection` for 'y' and
// what a refusal says in `refusal`. 'h' when none came or it is unreadable.
char ReadAnswer(int fd, int* connection) {
  char text[1 + sizeof refusal.Reason] = {'h'};
  iovec data{text, sizeof text - 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = room;
  message.msg_controllen = sizeof room;
  ssize_t n;
  do n = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  *connection = -1;
  for (cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&message) : nullptr; c != nullptr; c = CMSG_NXTHDR(&message, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(connection, CMSG_DATA(c), sizeof(int));
  char answer = n >= 1 ? text[0] : 'h';
  if (n >= 1) text[n] = '\0';
  if (answer == 'r') std::snprintf(refusal.Reason, sizeof refusal.Reason, "%s", text + 1);
  if (answer == 's' && std::sscanf(text + 1, "%u %u", &refusal.Screen, &refusal.Screens) != 2) answer = 'h';
  if ((answer != 'y' || n != 1) && *connection >= 0) {
    close(*connection);
    *connection = -1;
  }
  if (answer == 'y' && *connection < 0) answer = 'h';
  return answer;
}

// The connection made in this process, where no child can be made (no process or no
// descriptor left for one): libxcb's, under the bound. Its socket is the probe's
// connection, the libxcb connection kept with it until it is dropped.
// libxcb's word on a refusal goes into a pipe here too, standard error put back after.
// The pipe may take the descriptors the connection needs: a display found absent with it
// is tried again without it, libxcb's word then left on standard error.
Answer ProbeInProcess() {
  ArmAnswerBound();
  Answer answer = Answer::Absent;
  int said[2] = {-1, -1};
  int saved_error = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_error >= 0 && pipe2(said, O_CLOEXEC) == 0) {
    fflush(stderr);
    if (dup2(said[1], STDERR_FILENO) < 0) {
      close(said[0]);
      said[0] = -1;
    }
    close(said[1]);
  }
  for (int pause_ms = 1; pause_ms <= 32 && !AnswerBoundRanOut(); pause_ms *= 2) {
    void* connection = nullptr;
    answer = ConnectX(&connection, said[0]);
    if (answer == Answer::Absent && said[0] >= 0) {
      dup2(saved_error, STDERR_FILENO);
      close(said[0]);
      close(saved_error);
      said[0] = saved_error = -1;
      continue;
    }
    if (answer == Answer::Answers) {
      DropProbeConnection();
      probe.InProcess = connection;
      probe.Connection = xlib.FileDescriptor(static_cast<xcb_connection_t*>(connection));
      break;
    }
    if (answer == Answer::NoScreen || answer == Answer::Refused) break;
    timespec pause{0, pause_ms * 1000000L};
    nanosleep(&pause, nullptr);
  }
  if (said[0] >= 0) {
    dup2(saved_error, STDERR_FILENO);
    close(said[0]);
  }
  if (saved_error >= 0) close(saved_error);
  if (DisarmAnswerBound()) {
    DropProbeConnection();
    return Answer::Hung;
  }
  return answer;
}

Answer ProbeX() {
  if (probe.Waiting != 0) {
    // The child of an earlier try: still waiting, the display still counts as hung.
    if (PollUntil(probe.WaitingAnswer, POLLIN, 0) == 0) return Answer::Hung;
    int late = -1;
    ReadAnswer(probe.WaitingAnswer, &late);
    if (late >= 0) close(late);
    close(probe.WaitingAnswer);
    Reap(probe.Waiting);
    probe.Waiting = 0;
    probe.WaitingAnswer = -1;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return ProbeInProcess();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    ProbeChild(ends[1], parent);
  }
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return ProbeInProcess();
  }
  if (PollUntil(ends[0], POLLIN, NowMs() + kAnswerMs) <= 0) {
    probe.Waiting = child;
    probe.WaitingAnswer = ends[0];
    return Answer::Hung;
  }
  int connection = -1;
  const char answer = ReadAnswer(ends[0], &connection);
  close(ends[0]);
  if (probe.Answered != 0) Reap(probe.Answered);
  probe.Answered = child;  // it ends right after its answer
  if (answer == 'y') {
    if (probe.Connection >= 0) close(probe.Connection);
    probe.Connection = connection;
  }
  switch (answer) {
    case 'y': return Answer::Answers;
    case 'n': return Answer::Absent;
    case 'r': return Answer::Refused;
    case 's': return Answer::NoScreen;
    default: return Answer::Hung;
  }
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
      const int n = PollUntil(fd, POLLIN, NowMs() + kAnswerMs);
      char reply[64];
      if (n > 0) answer = recv(fd, reply, sizeof reply, 0) > 0 ? Answer::Answers : Answer::Absent;
    }
  }
  close(fd);
  return answer;
}

}  // namespace

void DropProbeConnection() {
  if (probe.InProcess != nullptr)
    xlib.Disconnect(probe.InProcess);
  else if (probe.Connection >= 0)
    close(probe.Connection);
  probe.InProcess = nullptr;
  probe.Connection = -1;
  if (probe.Answered != 0) Reap(probe.Answered);
  probe.Answered = 0;
}

// One round trip on the probe's connection within kAnswerMs. A display that has stopped
// answering (a stopped server, a stalled connection) would hold SDL's teardown for ever.
// The connection was set up by libxcb in the probe's child and has carried no request
// since, so the request is written here: GetInputFocus (opcode 43, one 4-byte word), in
// the host's byte order as libxcb chose it; its reply, or an error, is the first
// 32-byte unit from the server that is not an event (the server sends a few events, such
// as MappingNotify, to every client).
bool DisplayAnswers() {
  const int fd = probe.Connection;
  if (fd < 0) return true;  // Wayland, or no probe: nothing to ask
  uint8_t request[4] = {43, 0, 0, 0};
  const uint16_t words = 1;
  std::memcpy(request + 2, &words, sizeof words);
  if (send(fd, request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) return false;
  const long long deadline = NowMs() + kAnswerMs;
  uint8_t unit[32];
  std::size_t filled = 0;
  unsigned long long skip = 0;  // the rest of a generic event, beyond its 32 bytes
  for (;;) {
    if (PollUntil(fd, POLLIN, deadline) <= 0) return false;
    uint8_t scratch[256];
    uint8_t* into = skip > 0 ? scratch : unit + filled;
    const std::size_t want = skip > 0 ? (skip < sizeof scratch ? skip : sizeof scratch) : sizeof unit - filled;
    const ssize_t n = recv(fd, into, want, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;  // the server is gone
    if (skip > 0) {
      skip -= static_cast<unsigned long long>(n);
      continue;
    }
    filled += static_cast<std::size_t>(n);
    if (filled < sizeof unit) continue;
    filled = 0;
    const int type = unit[0] & 0x7f;
    if (type == 0 || type == 1) return true;  // an error or the reply
    if (type == 35) {                         // GenericEvent: 4-byte words beyond its 32 bytes
      uint32_t more = 0;
      std::memcpy(&more, unit + 4, sizeof more);
      skip = 4ULL * more;
    }
  }
}

void ArmAnswerBound() {
  if (bound.Armed) return;
  std::memset(bound.Before, 0, sizeof bound.Before);
  for (int fd = 0; fd < kWatchedDescriptors; ++fd)
    if (fcntl(fd, F_GETFD) != -1)
      bound.Before[fd / 8] = static_cast<unsigned char>(bound.Before[fd / 8] | 1 << (fd % 8));
  bound.RanOut = 0;
  struct sigaction action {};
  action.sa_sigaction = OnBound;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  sigfillset(&action.sa_mask);
  sigaction(SIGALRM, &action, &bound.Saved);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  event.sigev_value.sival_ptr = &bound;
  if (timer_create(CLOCK_MONOTONIC, &event, &bound.Timer) != 0) {
    sigaction(SIGALRM, &bound.Saved, nullptr);
    return;  // no timer left: the start is tried without the bound
  }
  itimerspec when{};
  when.it_value.tv_sec = kAnswerMs / 1000;
  when.it_value.tv_nsec = (kAnswerMs % 1000) * 1000000L;
  when.it_interval.tv_nsec = kAfterBoundMs * 1000000L;
  timer_settime(bound.Timer, 0, &when, nullptr);
  bound.Armed = true;
}

bool AnswerBoundRanOut() { return bound.RanOut != 0; }

bool DisarmAnswerBound() {
  if (!bound.Armed) return false;
  // Deleting the timer takes its signal back, should one be on its way.
  sigset_t alarm, before;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_BLOCK, &alarm, &before);
  timer_delete(bound.Timer);
  sigaction(SIGALRM, &bound.Saved, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  bound.Armed = false;
  return bound.RanOut != 0;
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
  if (x == Answer::Refused || x == Answer::NoScreen) {
    *tell = true;
    // The reasons X servers give for a missing or wrong cookie.
    const char* reason = refusal.Reason;
    if (x == Answer::NoScreen && refusal.Screens == 0)
      std::snprintf(why, why_size, "window: the display %s has no screen %u", x11, refusal.Screen);
    else if (x == Answer::NoScreen)
      std::snprintf(why, why_size, "window: the display %s has no screen %u (it has %u)", x11, refusal.Screen,
                    refusal.Screens);
    else if (std::strstr(reason, "uthori") != nullptr || std::strstr(reason, "COOKIE") != nullptr ||
             std::strstr(reason, "protocol specified") != nullptr)
      std::snprintf(why, why_size, "window: the display %s refuses this user (authorisation)", x11);
    else
      std::snprintf(why, why_size, "window: the display %s refuses the connection (\"%s\")", x11, refusal.Reason);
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
  xlib.Setup = reinterpret_cast<decltype(xlib.Setup)>(dlsym(xcb, "xcb_get_setup"));
  xlib.Disconnect = reinterpret_cast<decltype(xlib.Disconnect)>(dlsym(xcb, "xcb_disconnect"));
  xlib.FileDescriptor = reinterpret_cast<decltype(xlib.FileDescriptor)>(dlsym(xcb, "xcb_get_file_descriptor"));
  xlib.SetIOErrorHandler = reinterpret_cast<decltype(xlib.SetIOErrorHandler)>(dlsym(handle, "XSetIOErrorHandler"));
  xlib.SetIOErrorExitHandler =
      reinterpret_cast<decltype(xlib.SetIOErrorExitHandler)>(dlsym(handle, "XSetIOErrorExitHandler"));
  xlib.SetErrorHandler = reinterpret_cast<decltype(xlib.SetErrorHandler)>(dlsym(handle, "XSetErrorHandler"));
  xlib.ConnectionFd = reinterpret_cast<decltype(xlib.ConnectionFd)>(dlsym(handle, "XConnectionNumber"));
  if (xlib.Connect == nullptr || xlib.ConnectionHasError == nullptr || xlib.Setup == nullptr ||
      xlib.Disconnect == nullptr || xlib.FileDescriptor == nullptr || xlib.SetIOErrorHandler == nullptr ||
      xlib.SetErrorHandler == nullptr) {
    xlib = {};
    return false;
  }
  return true;
}

}  // namespace viereck::window
