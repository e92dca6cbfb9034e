// The keyboard side of a terminal: raw mode while the program reads, the settings put
// back on every way out, and the decoding of the bytes a key sends into the PC's key
// characters (a function or cursor key is character 0 followed by its key code).
#pragma once

#include <cstddef>
#include <cstdint>

namespace viereck::platform {

// One key: a character, or with Char 0 a function or cursor key with its Code.
struct Key {
  char Char;
  uint8_t Code;
};

// The PC's key codes of the keys a terminal can send.
enum KeyCodes : uint8_t {
  KeyShiftTab = 15,
  KeyF1 = 59,
  KeyF10 = 68,
  KeyHome = 71,
  KeyUp = 72,
  KeyPgUp = 73,
  KeyLeft = 75,
  KeyRight = 77,
  KeyEnd = 79,
  KeyDown = 80,
  KeyPgDn = 81,
  KeyIns = 82,
  KeyDel = 83,
  KeyF11 = 133,
  KeyF12 = 134,
};

enum class DecodeStatus : uint8_t { Key, Ignored, NeedMore };
struct Decoded {
  DecodeStatus Status;
  std::size_t Used;  // bytes the key took (0 with NeedMore)
  Key Value;
};

// Decodes the first key of `bytes` (length above 0). An ESC starts a sequence only
// when "[" or "O" follows; a sequence cut short is NeedMore while `more_may_come`,
// otherwise the ESC is a key of its own. Modifiers (Shift, Ctrl, Alt) give the plain
// key's code; sequences that are no key (unknown ones, terminal reports) are Ignored.
// A NUL byte (Ctrl-Space) is the PC's 0, 3.
// An answer string ESC _ ... ESC \ (the kitty graphics answer, when it comes late) is
// Ignored too.
Decoded DecodeKey(const char* bytes, std::size_t length, bool more_may_come);

// Standard input, when it is a terminal, goes into raw mode: no echo, no line
// buffering, CR not translated; Ctrl-C still raises SIGINT, Ctrl-Z and Ctrl-\ are plain
// control keys. Idempotent; returns false
// when standard input is no terminal. The saved settings return through an exit hook.
bool EnterRawMode();
// Puts back the settings raw mode found; async-signal-safe (tcsetattr only).
void RestoreTerminal();

}  // namespace viereck::platform
