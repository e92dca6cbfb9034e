// The text console: standard output for text, standard input for keys and lines.
// Output is collected and handed to the terminal before any wait for input and at the
// end; a failed write stops the system with runtime error 101. Every wait for a key is
// the one wait of input_wait.h, over standard input and whatever else is attached.
#pragma once

#include <cstddef>
#include <string_view>

#include "input_wait.h"
#include "platform/core/real.h"

namespace viereck::platform {

// A real written with a width and a number of decimals, e.g. Fixed{x, 5, 1}.
struct Fixed {
  Real Value;
  int Width;
  int Decimals;
};

void ConsoleAppend(std::string_view text);
void ConsoleAppend(char c);
void ConsoleAppend(long long value);
inline void ConsoleAppend(int value) { ConsoleAppend(static_cast<long long>(value)); }
void ConsoleAppend(Fixed number);

// Hands the collected text on; written at once when the buffer is full.
void ConsoleFlush();

template <class... Pieces>
void ConsoleWrite(const Pieces&... pieces) {
  (ConsoleAppend(pieces), ...);
}

// As ConsoleWrite, then CR LF.
template <class... Pieces>
void ConsoleWriteLn(const Pieces&... pieces) {
  (ConsoleAppend(pieces), ...);
  ConsoleAppend(std::string_view("\r\n"));
}

// Reads one line with editing (printable characters up to 126, Backspace, Esc clears,
// Enter ends, CR LF is one Enter, other keys ignored), echoing as typed. The first
// `capacity` characters go to `into` (no terminating NUL); returns how many. The rest of
// the line and the line end are discarded. At the end of input it returns what it has.
std::size_t ConsoleReadLn(char* into, std::size_t capacity);
void ConsoleReadLn();

// Clears the text screen (on a terminal); the cursor goes to the top left.
void ClearScreen();

// True when a key waits to be read; never waits. False for ever once input has ended
// and no other keyboard is attached.
bool KeyAvailable();

// Waits for a key and returns one character, not echoed. A function or cursor key gives
// 0 and then its key code (F1-F10 59-68, Home 71, Up 72, PgUp 73, Left 75, Right 77,
// End 79, Down 80, PgDn 81, Ins 82, Del 83). Returns 0 at once when input has ended.
// Ctrl-C stops the system as Ctrl-Break.
char ReadKeyChar();

// Shows what waits to be shown (one wait that does not block), then throws away the
// keys typed ahead: what the keyboards hold at this moment, read in one pass of at
// most kTypedAheadLimit bytes, so that input which never ends (a pipe from `yes`,
// /dev/zero) cannot keep it going. A Ctrl-C among them still stops the system as
// Ctrl-Break.
constexpr std::size_t kTypedAheadLimit = 65536;  // a full pipe
void DiscardTypedAhead();

// Opens /dev/null, read-only, on each of descriptors 0, 1 and 2 that is closed, so that
// no file, socket or display connection opened later takes its number: closed input is
// then input at its end, and writes to closed output still fail (101). Called first.
void GuardStandardDescriptors();

// Takes the keyboard over now rather than at the first read: a terminal goes into raw
// mode, so keys typed while the picture is drawn are not echoed and wait as typed ahead.
// Its settings come back on every way out.
void StartConsole();

// Forgets collected output, queued keys, the keyboards and the end of input (tests).
void ResetConsole();

// Keyboards besides standard input (the picture's window), all in the one wait for
// keys. `read` is called when `handle` is ready, or the keyboard was woken
// (WakeInputSource with the number AttachKeyboard returns): it gives at most `room` key
// characters as ReadKeyChar gives them (a function key 0 and then its code; 3 is
// Ctrl-Break here too) and leaves nothing that would not wake the wait again. While one
// is attached, keys can still come although standard input has ended.
using KeyReader = std::size_t (*)(char* keys, std::size_t room);
int AttachKeyboard(InputHandle handle, KeyReader read);  // -1: no room
void DetachKeyboard(int keyboard);

// Bytes of standard input that another reader took (the terminal picture, asking the
// terminal what it can show), given back: they are read as keys next, after what the
// console holds, and an answer of the terminal among them is no key.
void ReturnInput(const char* bytes, std::size_t length);

}  // namespace viereck::platform
