// Raw mode on a POSIX terminal: the settings found are saved, raw mode is set while
// the program reads, and the saved settings come back on every way out and for a stop.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/terminal.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {
namespace {

struct TerminalState {
  termios Saved;                    // the settings found before raw mode
  termios RawSettings;              // raw mode, taken again after a stop
  volatile sig_atomic_t Raw;        // read by the exit hook, maybe inside a signal handler
  volatile sig_atomic_t Suspended;  // raw mode given back for a stop; SIGCONT takes it again
  bool HookAdded;
};
constinit TerminalState terminal = {};

void SetSettings(const termios& settings) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

void SuspendRawMode() {
  if (!terminal.Raw) return;
  RestoreTerminal();
  terminal.Suspended = 1;
}

// Also after a stop by SIGSTOP, when the shell may have put its own settings in place.
void ResumeRawMode() {
  if (!terminal.Raw && !terminal.Suspended) return;
  terminal.Suspended = 0;
  terminal.Raw = 1;
  SetSettings(terminal.RawSettings);
}

}  // namespace

bool EnterRawMode() {
  if (terminal.Raw) return true;
  termios settings{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return false;
  terminal.Saved = settings;
  if (!terminal.HookAdded) {
    AddExitHook(RestoreTerminal);
    AddSuspendHooks(SuspendRawMode, ResumeRawMode);
    terminal.HookAdded = true;
  }
  // ISIG stays: Ctrl-C raises SIGINT, which is Ctrl-Break, also while the program
  // computes or writes. Ctrl-Z and Ctrl-\ are control keys like the others (ignored),
  // not a suspension that would come back without raw mode. Output processing stays.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  settings.c_cc[VSUSP] = _POSIX_VDISABLE;
  settings.c_cc[VQUIT] = _POSIX_VDISABLE;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  terminal.RawSettings = settings;
  terminal.Raw = 1;
  SetSettings(settings);
  return true;
}

void RestoreTerminal() {
  terminal.Suspended = 0;  // on the way out nothing takes the terminal again
  if (!terminal.Raw) return;
  terminal.Raw = 0;
  SetSettings(terminal.Saved);
}

}  // namespace viereck::platform
