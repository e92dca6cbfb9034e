// The console on Windows: the console API underneath, through console_input.
#include "platform/console/console.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console_input.h"
#include "platform/console/line_edit.h"
#include "platform/console/terminal.h"
#include "platform/core/number_text.h"
#include "platform/core/os_io.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {
namespace {

constexpr std::size_t kOutputCapacity = 4096;
constexpr std::size_t kByteCapacity = 64;
constexpr int kKeyCapacity = 64;
// The bytes of one key arrive together; an ESC with nothing after it for this long
// is the Esc key.
constexpr long long kSequenceWaitMs = 50;
// How often a wait asks the key pump (the picture's window) for keys.
constexpr int kPumpIntervalMs = 10;

struct ConsoleState {
  char Output[kOutputCapacity];  // text collected for standard output
  std::size_t OutputLength;
  char Bytes[kByteCapacity];  // bytes of standard input not yet decoded into keys
  std::size_t ByteCount;
  long long LastBytesMs;   // when the last bytes came, monotonic
  Key Keys[kKeyCapacity];  // decoded keys, oldest at KeyHead
  int KeyHead;
  int KeyCount;
  bool CodeWaiting;  // ReadKeyChar gave the 0 of a function key; Code comes next
  char Code;
  bool AfterCr;     // an LF right after a CR belongs to it: CR LF is one Enter
  bool PushedZero;  // the pump pushed a 0: its next key is a key code
  bool InputEnded;
  bool KeyboardTaken;  // raw mode has been tried
  KeyPump Pump;
  WaitHook Wait;
};
constinit ConsoleState state = {};

void TakeKeyboard() {
  if (state.KeyboardTaken) return;
  state.KeyboardTaken = true;
  EnterRawMode();
}

void Queue(Key key) {
  if (state.KeyCount < kKeyCapacity) {
    state.Keys[(state.KeyHead + state.KeyCount) % kKeyCapacity] = key;
    ++state.KeyCount;
  }
}

Key Dequeue() {
  Key key = state.Keys[state.KeyHead];
  state.KeyHead = (state.KeyHead + 1) % kKeyCapacity;
  --state.KeyCount;
  return key;
}

// Moves what standard input has, at most `most` bytes, waiting up to `timeout_ms` (-1:
// until something comes), into the undecoded bytes. After the end of input it only waits.
void ReadBytes(int timeout_ms, std::size_t most = kByteCapacity) {
  std::size_t room = std::min(kByteCapacity - state.ByteCount, most);
  if (room == 0) return;
  bool ended = false;
  std::size_t n = ReadConsoleBytes(state.Bytes + state.ByteCount, room, timeout_ms, ended);
  if (n > 0) {
    state.ByteCount += n;
    state.LastBytesMs = MonotonicMs();
  }
  if (ended) state.InputEnded = true;
}

// Turns the bytes read into keys. Ctrl-C (byte 3) stops the system here, ahead of
// the keys typed before it.
void DecodeBytes() {
  bool more_may_come = !state.InputEnded && MonotonicMs() - state.LastBytesMs < kSequenceWaitMs;
  std::size_t used = 0;
  while (used < state.ByteCount && state.KeyCount < kKeyCapacity) {
    Decoded d = DecodeKey(state.Bytes + used, state.ByteCount - used, more_may_come);
    if (d.Status == DecodeStatus::NeedMore) break;
    used += d.Used;
    if (d.Status == DecodeStatus::Ignored) continue;
    Key key = d.Value;
    bool lf_of_cr = state.AfterCr && key.Char == '\n';
    state.AfterCr = key.Char == '\r';
    if (lf_of_cr) continue;
    if (key.Char == 3) CtrlBreak();
    Queue(key);
  }
  std::memmove(state.Bytes, state.Bytes + used, state.ByteCount - used);
  state.ByteCount -= used;
}

// Waits until a key is queued; false when none can come any more.
bool AwaitKey() {
  for (;;) {
    if (state.Wait != nullptr) state.Wait();
    DecodeBytes();
    if (state.KeyCount > 0) return true;
    if (state.InputEnded && state.ByteCount == 0 && state.Pump == nullptr) return false;
    int timeout = -1;
    if (state.ByteCount > 0)  // a sequence begun: wait for the rest, not longer
      timeout = static_cast<int>(std::max(1LL, kSequenceWaitMs - (MonotonicMs() - state.LastBytesMs)));
    if (state.Pump != nullptr) {
      state.Pump();
      if (state.KeyCount > 0) return true;
      timeout = timeout < 0 ? kPumpIntervalMs : std::min(timeout, kPumpIntervalMs);
    }
    ReadBytes(timeout);
  }
}

// Whatever is still collected goes out on every way out, failures ignored: the last
// words of a runtime error come after it. Added once a process, so it outlives
// ResetConsole.
constinit bool flush_hook_added = false;
void FlushQuietly() {
  std::size_t length = state.OutputLength;
  state.OutputLength = 0;
  if (length > 0) WriteAll(1, state.Output, length);
}

}  // namespace

void ConsoleAppend(std::string_view text) {
  if (!flush_hook_added) {
    flush_hook_added = true;
    AddExitHook(FlushQuietly);
  }
  while (!text.empty()) {
    if (state.OutputLength == kOutputCapacity) ConsoleFlush();
    std::size_t n = std::min(text.size(), kOutputCapacity - state.OutputLength);
    std::memcpy(state.Output + state.OutputLength, text.data(), n);
    state.OutputLength += n;
    text.remove_prefix(n);
  }
}

void ConsoleAppend(char c) { ConsoleAppend(std::string_view(&c, 1)); }
void ConsoleAppend(long long value) { ConsoleAppend(FormatInteger(value).View()); }
void ConsoleAppend(Fixed number) { ConsoleAppend(FormatFixed(number.Value, number.Width, number.Decimals).View()); }

void ConsoleFlush() {
  std::size_t length = state.OutputLength;
  state.OutputLength = 0;
  if (length > 0 && !WriteAll(1, state.Output, length)) RunError(101, "ConsoleWrite");
}

void GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    // A program started without a console or a redirection has no handle there.
    int opened = _open("NUL", _O_RDONLY | _O_BINARY);
    if (opened != fd && opened >= 0) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

void StartConsole() { TakeKeyboard(); }

void ResetConsole() { state = {}; }

void SetKeyPump(KeyPump pump) { state.Pump = pump; }
void SetWaitHook(WaitHook hook) { state.Wait = hook; }

void PushKey(char c) {
  if (state.PushedZero) {
    state.PushedZero = false;
    Queue({0, static_cast<uint8_t>(c)});
    return;
  }
  if (c == 0) {
    state.PushedZero = true;
    return;
  }
  if (c == 3) CtrlBreak();
  Queue({c, 0});
}

void DiscardTypedAhead() {
  ConsoleFlush();
  TakeKeyboard();
  // What standard input holds before the picture is shown: a key sent once it shows
  // is kept. A source that cannot say (a device such as /dev/zero) gives at most the
  // limit.
  std::size_t left = state.InputEnded ? 0 : WaitingConsoleBytes(kTypedAheadLimit);
  if (state.Pump != nullptr) state.Pump();
  for (;;) {
    state.KeyCount = 0;
    std::size_t before = state.ByteCount;
    if (left > 0) ReadBytes(0, left);
    std::size_t got = state.ByteCount - before;
    left = got == 0 ? 0 : got < left ? left - got : 0;  // nothing read: nothing more there
    DecodeBytes();
    if (left == 0) break;
  }
  // A key's sequence begun: its rest comes within the short wait, and goes with it.
  if (state.ByteCount > 0) AwaitKey();
  state.KeyCount = 0;
  state.CodeWaiting = false;
}

bool KeyAvailable() {
  ConsoleFlush();
  TakeKeyboard();
  if (state.CodeWaiting) return true;
  if (state.KeyCount == 0) {
    ReadBytes(0);
    DecodeBytes();
  }
  if (state.KeyCount == 0 && state.Pump != nullptr) state.Pump();
  // Bytes still undecoded are a key whose sequence is not complete yet.
  return state.KeyCount > 0 || state.ByteCount > 0;
}

char ReadKeyChar() {
  ConsoleFlush();
  TakeKeyboard();
  if (state.CodeWaiting) {
    state.CodeWaiting = false;
    return state.Code;
  }
  if (!AwaitKey()) return 0;
  Key key = Dequeue();
  if (key.Char == 0) {
    state.CodeWaiting = true;
    state.Code = static_cast<char>(key.Code);
  }
  return key.Char;
}

std::size_t ConsoleReadLn(char* into, std::size_t capacity) {
  TakeKeyboard();
  state.CodeWaiting = false;  // the rest of a function key half read: not part of the line
  EditLine line{};
  for (;;) {
    if (state.KeyCount == 0) ConsoleFlush();  // everything shown before a wait
    if (!AwaitKey()) break;                   // input has ended: the line is what came
    Key key = Dequeue();
    EditResult result = EditKey(line, key);
    if (result.Action == EditAction::Echo) {
      ConsoleAppend(key.Char);
    } else if (result.Action == EditAction::Erase) {
      for (std::size_t i = 0; i < result.Cells; ++i) ConsoleAppend(std::string_view("\b \b"));
    } else if (result.Action == EditAction::End) {
      ConsoleAppend(std::string_view("\r\n"));
      break;
    }
  }
  ConsoleFlush();
  std::size_t n = into != nullptr ? FittingLength(line, capacity) : 0;
  if (n > 0) std::memcpy(into, line.Text, n);
  return n;
}

void ConsoleReadLn() { ConsoleReadLn(nullptr, 0); }

void ClearScreen() {
  if (OutputIsConsole() && !DumbTerminal(Environment())) ConsoleWrite("\x1b[H\x1b[2J");
}

}  // namespace viereck::platform
