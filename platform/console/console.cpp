#include "console.h"

#include <algorithm>
#include <cstring>

#include "input_wait.h"
#include "line_edit.h"
#include "platform/core/number_text.h"
#include "platform/core/os_io.h"
#include "platform/core/run_environment.h"
#include "platform/core/runtime_error.h"
#include "standard_input.h"
#include "terminal.h"

namespace viereck::platform {
namespace {

constexpr std::size_t kOutputCapacity = 4096;
// Room for the keys typed while the terminal was asked what it can show, too.
constexpr std::size_t kByteCapacity = 256;
constexpr int kKeyCapacity = 64;
// The bytes of one key arrive together; an ESC with nothing after it for this long
// is the Esc key.
constexpr long long kSequenceWaitMs = 50;
constexpr int kMaxKeyboards = 2;

struct ConsoleState {
  std::size_t OutputLength;
  char Bytes[kByteCapacity];  // bytes of standard input not yet decoded into keys
  std::size_t ByteCount;
  long long LastBytesMs;   // when the last bytes came, monotonic
  Key Keys[kKeyCapacity];  // decoded keys, oldest at KeyHead
  int KeyHead;
  int KeyCount;
  bool CodeWaiting;  // ReadKeyChar gave the 0 of a function key; Code comes next
  char Code;
  bool AfterCr;       // an LF right after a CR belongs to it: CR LF is one Enter
  AnswerLeft Answer;  // inside a terminal's answer whose rest is still to come
  bool InputEnded;
  bool KeyboardTaken;                      // raw mode has been tried
  std::size_t ReadMost = ~std::size_t{0};  // standard input is read no further (typed-ahead pass)
  int InputSource = -1;                    // standard input in the wait; -1 when not (yet, or any more)
  struct Keyboard {
    int Source = -1;  // in the wait; -1: a free place
    KeyReader Read = nullptr;
    bool ZeroRead = false;  // its last key character was a 0: the next is a key code
  } Keyboards[kMaxKeyboards];
  int KeyboardCount;
};
constinit ConsoleState state = {};
// Text collected for standard output; apart from the state, whose defaults are not all
// zero, so that it lies in .bss and not in the program's file.
constinit char output[kOutputCapacity] = {};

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

// Moves what standard input has now, at most `most` bytes, into the undecoded bytes.
void ReadBytes(std::size_t most = kByteCapacity) {
  if (state.InputEnded) return;
  std::size_t room = std::min({kByteCapacity - state.ByteCount, most, state.ReadMost});
  if (room == 0) return;
  long n = ReadStandardInput(state.Bytes + state.ByteCount, room);
  if (n > 0) {
    state.ByteCount += static_cast<std::size_t>(n);
    if (state.ReadMost != ~std::size_t{0}) state.ReadMost -= static_cast<std::size_t>(n);
    state.LastBytesMs = MonotonicMs();
  } else if (n < 0) {
    state.InputEnded = true;  // end of file, a hung-up terminal, or no input at all
    RemoveInputSource(state.InputSource);
    state.InputSource = -1;
  }
}

// Standard input is ready in the wait.
void InputReady(int) { ReadBytes(); }

// Standard input joins the wait with the first read.
void WaitOnInput() {
  if (state.InputSource < 0 && !state.InputEnded) state.InputSource = AddInputSource(StandardInputHandle(), InputReady);
}

// Another keyboard is ready: its keys are queued, as the decoder would queue them.
void KeyboardReady(int source) {
  for (auto& k : state.Keyboards) {
    if (k.Source != source) continue;
    char keys[kKeyCapacity];
    std::size_t n = k.Read(keys, static_cast<std::size_t>(kKeyCapacity - state.KeyCount));
    for (std::size_t i = 0; i < n; ++i) {
      if (k.ZeroRead) {
        k.ZeroRead = false;
        Queue({0, static_cast<uint8_t>(keys[i])});
      } else if (keys[i] == 0) {
        k.ZeroRead = true;
      } else {
        if (keys[i] == 3) CtrlBreak();
        Queue({keys[i], 0});
      }
    }
    return;
  }
}

// Turns the bytes read into keys. Ctrl-C (byte 3) stops the system here, ahead of
// the keys typed before it.
void DecodeBytes() {
  // A full buffer waits for nothing: what it holds is read as it stands.
  bool more_may_come =
      !state.InputEnded && MonotonicMs() - state.LastBytesMs < kSequenceWaitMs && state.ByteCount < kByteCapacity;
  std::size_t used = 0;
  while (used < state.ByteCount && state.KeyCount < kKeyCapacity) {
    Token t = NextToken(state.Bytes + used, state.ByteCount - used, more_may_come, state.Answer);
    if (t.Kind == TokenKind::NeedMore) break;
    used += t.Used;
    if (t.Kind != TokenKind::Key) continue;  // answers and unknown sequences are no keys
    Key key = t.Value;
    bool lf_of_cr = state.AfterCr && key.Char == '\n';
    state.AfterCr = key.Char == '\r';
    if (lf_of_cr) continue;
    if (key.Char == 3) CtrlBreak();
    Queue(key);
  }
  std::memmove(state.Bytes, state.Bytes + used, state.ByteCount - used);
  state.ByteCount -= used;
}

// Waits until a key is queued; false when none can come any more. Each round is one
// wait over every source: standard input, another keyboard, a frame to show, a resize.
bool AwaitKey() {
  WaitOnInput();
  for (;;) {
    DecodeBytes();
    if (state.KeyCount > 0) return true;
    if (state.InputEnded && state.ByteCount == 0 && state.KeyboardCount == 0) return false;
    int timeout = -1;
    if (state.ByteCount > 0)  // a sequence begun: wait for the rest, not longer
      timeout = static_cast<int>(std::max(1LL, kSequenceWaitMs - (MonotonicMs() - state.LastBytesMs)));
    WaitForInput(timeout);
  }
}

// Whatever is still collected goes out on every way out, failures ignored: the last
// words of a runtime error come after it. Added once a process, so it outlives
// ResetConsole.
constinit bool flush_hook_added = false;
void FlushQuietly() {
  std::size_t length = state.OutputLength;
  state.OutputLength = 0;
  if (length > 0) WriteAll(kStandardOutput, output, length);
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
    std::memcpy(output + state.OutputLength, text.data(), n);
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
  if (length > 0 && !WriteAll(kStandardOutput, output, length)) RunError(101, "ConsoleWrite");
}

void StartConsole() { TakeKeyboard(); }

void ResetConsole() {
  RemoveInputSource(state.InputSource);
  for (auto& k : state.Keyboards) RemoveInputSource(k.Source);
  state = {};
}

int AttachKeyboard(InputHandle handle, KeyReader read) {
  for (auto& k : state.Keyboards) {
    if (k.Source >= 0) continue;
    k.Source = AddInputSource(handle, KeyboardReady);
    if (k.Source < 0) return -1;
    k.Read = read;
    k.ZeroRead = false;
    ++state.KeyboardCount;
    return k.Source;
  }
  return -1;
}

void DetachKeyboard(int keyboard) {
  for (auto& k : state.Keyboards) {
    if (k.Source != keyboard || keyboard < 0) continue;
    RemoveInputSource(k.Source);
    k = {};
    --state.KeyboardCount;
  }
}

void ReturnInput(const char* bytes, std::size_t length) {
  std::size_t n = std::min(length, kByteCapacity - state.ByteCount);
  std::memcpy(state.Bytes + state.ByteCount, bytes, n);
  state.ByteCount += n;
  state.LastBytesMs = MonotonicMs();
}

void DiscardTypedAhead() {
  TakeCtrlBreak();
  ConsoleFlush();
  TakeKeyboard();
  // What standard input holds before the picture is shown: a key sent once it shows
  // is kept. A source that cannot say (a device such as /dev/zero) gives at most the
  // limit.
  std::size_t left = state.InputEnded ? 0 : StandardInputWaiting(kTypedAheadLimit);
  // One wait that blocks not: the picture is shown, the other keyboards give what they
  // hold. Standard input gives no more than was there before.
  WaitOnInput();
  state.ReadMost = left;
  WaitForInput(0);
  left = state.ReadMost;
  state.ReadMost = ~std::size_t{0};
  for (;;) {
    state.KeyCount = 0;
    std::size_t before = state.ByteCount;
    if (left > 0) ReadBytes(left);
    std::size_t got = state.ByteCount - before;
    left = got == 0 ? 0 : got < left ? left - got : 0;  // nothing read: nothing more there
    DecodeBytes();
    if (left == 0) break;
  }
  // A key's sequence begun: its rest comes within the short wait, and goes with it.
  for (;;) {
    state.KeyCount = 0;
    DecodeBytes();
    if (state.ByteCount == 0 || state.KeyCount > 0) break;
    WaitForInput(static_cast<int>(std::max(1LL, kSequenceWaitMs - (MonotonicMs() - state.LastBytesMs))));
  }
  state.KeyCount = 0;
  state.CodeWaiting = false;
}

bool KeyAvailable() {
  TakeCtrlBreak();
  ConsoleFlush();
  TakeKeyboard();
  if (state.CodeWaiting) return true;
  WaitOnInput();
  if (state.KeyCount == 0) WaitForInput(0);
  DecodeBytes();
  // Bytes still undecoded are a key whose sequence is not complete yet.
  return state.KeyCount > 0 || state.ByteCount > 0;
}

char ReadKeyChar() {
  TakeCtrlBreak();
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
  TakeCtrlBreak();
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
  if (StandardOutputIsTerminal() && !DumbTerminal(Environment())) ConsoleWrite("\x1b[H\x1b[2J");
}

}  // namespace viereck::platform
