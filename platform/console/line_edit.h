// The editing rule of a console line, without a terminal: one key changes the line and
// says what the screen must show.
#pragma once

#include <cstddef>
#include <string_view>

#include "terminal.h"

namespace viereck::platform {

// The line being typed: at most 126 characters, counted as bytes; a UTF-8 character
// is kept whole or not at all.
struct EditLine {
  static constexpr std::size_t kCapacity = 126;
  char Text[kCapacity];
  std::size_t Length;
};

enum class EditAction : unsigned char {
  Ignore,  // nothing changes
  Echo,    // the key's character was appended: show it
  Erase,   // characters were removed: blank `Cells` screen cells backwards
  End,     // Enter: show a line end, the line is complete
};

struct EditResult {
  EditAction Action;
  std::size_t Cells;
};

// Printable characters are appended while they fit; Backspace (8, 127) removes the last
// character, Esc all of them; CR and LF are Enter; control, function and cursor keys
// are ignored.
EditResult EditKey(EditLine& line, Key key);

// How many bytes of the line a variable of `capacity` bytes receives: the first ones,
// without cutting a character in two and without a character left incomplete at the
// end of the line.
std::size_t FittingLength(const EditLine& line, std::size_t capacity);

// The longest start of `text` of at most `capacity` bytes that neither cuts a UTF-8
// character nor ends in one whose bytes are not all there.
std::size_t WholeCharacters(std::string_view text, std::size_t capacity);

}  // namespace viereck::platform
