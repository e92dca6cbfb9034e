#include "line_edit.h"

namespace viereck::platform {
namespace {

bool IsFollowByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes of the UTF-8 character a lead byte opens; 0 for a byte that opens none.
std::size_t SequenceLength(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Where the character that ends at `end` begins.
std::size_t CharStart(const EditLine& line, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && IsFollowByte(static_cast<unsigned char>(line.Text[start]))) --start;
  if (SequenceLength(static_cast<unsigned char>(line.Text[start])) == 0) return end - 1;
  return start;
}

// True when the line ends in a UTF-8 character still waiting for bytes.
bool EndsOpen(const EditLine& line) {
  if (line.Length == 0) return false;
  std::size_t start = CharStart(line, line.Length);
  return SequenceLength(static_cast<unsigned char>(line.Text[start])) > line.Length - start;
}

std::size_t CountChars(const EditLine& line) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < line.Length; ++i)
    if (!IsFollowByte(static_cast<unsigned char>(line.Text[i]))) ++cells;
  return cells;
}

EditResult Append(EditLine& line, char c) {
  line.Text[line.Length++] = c;
  return {EditAction::Echo, 0};
}

}  // namespace

EditResult EditKey(EditLine& line, Key key) {
  auto b = static_cast<unsigned char>(key.Char);
  if (b == 0) return {EditAction::Ignore, 0};  // function and cursor keys
  if (b == '\r' || b == '\n') return {EditAction::End, 0};
  if (b == 8 || b == 127) {
    if (line.Length == 0) return {EditAction::Ignore, 0};
    line.Length = CharStart(line, line.Length);
    return {EditAction::Erase, 1};
  }
  if (b == 27) {
    std::size_t cells = CountChars(line);
    line.Length = 0;
    return {cells > 0 ? EditAction::Erase : EditAction::Ignore, cells};
  }
  if (b < 32) return {EditAction::Ignore, 0};
  if (b < 0x80) return line.Length < EditLine::kCapacity ? Append(line, key.Char) : EditResult{EditAction::Ignore, 0};
  // A lead byte is taken only when its whole character fits, so its follow bytes always do.
  if (IsFollowByte(b)) return EndsOpen(line) ? Append(line, key.Char) : EditResult{EditAction::Ignore, 0};
  std::size_t needed = SequenceLength(b);
  if (needed == 0 || line.Length + needed > EditLine::kCapacity) return {EditAction::Ignore, 0};
  return Append(line, key.Char);
}

std::size_t FittingLength(const EditLine& line, std::size_t capacity) {
  return WholeCharacters({line.Text, line.Length}, capacity);
}

std::size_t WholeCharacters(std::string_view text, std::size_t capacity) {
  auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t n = capacity < text.size() ? capacity : text.size();
  // A cut inside a character goes back to its lead byte, at most three bytes.
  std::size_t cut = n;
  while (cut > 0 && n - cut < 3 && cut < text.size() && IsFollowByte(byte(cut))) --cut;
  if (cut < n && SequenceLength(byte(cut)) > n - cut) n = cut;
  // The last character, when its lead byte promises more bytes than follow it; and
  // again, since a lead byte typed without its follow bytes may stand before another.
  for (;;) {
    std::size_t start = n;
    while (start > 0 && n - start < 4 && (start == n || IsFollowByte(byte(start)))) --start;
    if (start == n || SequenceLength(byte(start)) <= n - start) return n;
    n = start;
  }
}

}  // namespace viereck::platform
