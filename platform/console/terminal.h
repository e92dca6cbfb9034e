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

// One piece of terminal input: a key, a terminal's answer to a query (ESC [ ? ... c,
// ESC [ ... t, ESC _ ... ESC \), something else that is no key (an unknown sequence,
// the rest of an answer), or a beginning that waits for its rest.
enum class TokenKind : uint8_t { Key, Reply, Ignored, NeedMore };
struct Token {
  TokenKind Kind;
  std::size_t Used;  // bytes it took (0 with NeedMore)
  Key Value;         // with Key
};

// Where the input stands between two tokens: inside an answer whose rest is still to
// come (its beginning came alone, or was read before the rest was sent).
enum class AnswerLeft : uint8_t { None, Csi, String };

// The one tokenizer of terminal input, for the keys and for the answers to the terminal
// queries alike. Takes the first token of `bytes` (length above 0). An ESC starts a
// sequence only when "[", "O" or "_" follows; a key's sequence cut short is NeedMore
// while `more_may_come`, otherwise the ESC is a key of its own. An answer cut short is
// NeedMore while `more_may_come`, otherwise what came is Ignored and `left` says that
// its rest, of any length, is Ignored too when it comes. Modifiers (Shift, Ctrl, Alt)
// give the plain key's code. A NUL byte (Ctrl-Space) is the PC's 0, 3.
Token NextToken(const char* bytes, std::size_t length, bool more_may_come, AnswerLeft& left);

// Standard input, when it is a terminal, goes into raw mode: no echo, no line
// buffering, CR not translated; Ctrl-C still raises SIGINT, Ctrl-Z and Ctrl-\ are plain
// control keys. Idempotent; returns false
// when standard input is no terminal. The saved settings return through an exit hook.
bool EnterRawMode();
// Puts back the settings raw mode found; async-signal-safe (tcsetattr only).
void RestoreTerminal();

}  // namespace viereck::platform
