// Asking the terminal what it can show: the primary device attributes (a 4 among them
// is sixel), the kitty graphics query and the text area's size in pixels. The answers
// come on standard input among the keys the user types; those keys are handed back.
#pragma once

#include <cstddef>

namespace viereck::platform {

struct TerminalReplies {
  bool Answered;  // the device attributes came: every answer asked before them is in
  bool Sixel;
  bool Kitty;
  int AreaX, AreaY;  // the text area in pixels (CSI 14 t), 0 when not told
  int CellX, CellY;  // one cell in pixels (CSI 16 t), 0 when not told
};

// The queries, the device attributes last: a terminal answers in order, so their answer
// ends the wait. `with_size` adds the text area's and a cell's size in pixels;
// `with_kitty` the kitty graphics query, an APC string that tmux and screen take as
// the pane's title.
std::size_t WriteQueries(char* into, std::size_t capacity, bool with_size, bool with_kitty = true);

// Takes the answers out of `bytes`, read with the console's own tokenizer: what is no
// answer is copied to `keys` (room for `length` bytes) in order; returns how many bytes
// those are. `used` tells how far the bytes were read: an answer or a key cut short at
// the end waits for the rest while `more_may_come`.
std::size_t TakeReplies(const char* bytes, std::size_t length, bool more_may_come, TerminalReplies& replies, char* keys,
                        std::size_t& used);

// Sends the queries to standard output and reads the answers from standard input (a
// terminal in raw mode) for at most `bound_ms`, or until the device attributes come.
// What else came meanwhile (keys, an answer whose rest is late) goes to `other`
// (capacity `room`) as it came, for the console; returns how many bytes.
std::size_t AskTerminal(int bound_ms, bool with_size, TerminalReplies& replies, char* other, std::size_t room);

}  // namespace viereck::platform
