// The line-editing rule on random key streams, lines after lines (each Enter starts the
// next), the keys either decoded from terminal bytes as the console decodes them or
// taken byte by byte as a pipe gives them. After every key:
// - the line holds at most 126 bytes, so never more than 126 characters;
// - the action fits the key: function keys, control keys and a full line change
//   nothing; Enter ends the line unchanged; a printable character is appended and
//   echoed while there is room; Backspace removes the last character, Esc all of them;
// - a follow byte of UTF-8 only ever stands after its lead byte, and every lead byte
//   had room for its whole character;
// - the screen shows one cell per character: the cells echoed less those erased are the
//   line's characters;
// - the part a shorter variable receives is the longest that does not cut a character
//   nor end in one left incomplete.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/console/line_edit.h"
#include "platform/console/terminal.h"

namespace {

using viereck::platform::AnswerLeft;
using viereck::platform::EditAction;
using viereck::platform::EditKey;
using viereck::platform::EditLine;
using viereck::platform::EditResult;
using viereck::platform::FittingLength;
using viereck::platform::Key;
using viereck::platform::NextToken;
using viereck::platform::TokenKind;

constexpr std::size_t kMaxLine = 126;

EditLine before, after;
Key current_key;
EditResult current_result;

void PrintLine(const char* name, const EditLine& line) {
  std::fprintf(stderr, "  %s (%zu):", name, line.Length);
  for (std::size_t i = 0; i < line.Length && i < EditLine::kCapacity; ++i)
    std::fprintf(stderr, " %02x", static_cast<unsigned char>(line.Text[i]));
  std::fprintf(stderr, "\n");
}

void FailureDetails() {
  std::fprintf(stderr, "  key %02x code %u, action %d, cells %zu\n", static_cast<unsigned char>(current_key.Char),
               current_key.Code, static_cast<int>(current_result.Action), current_result.Cells);
  PrintLine("before", before);
  PrintLine("after", after);
}

bool IsFollow(unsigned char b) { return (b & 0xC0) == 0x80; }

std::size_t LeadLength(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

std::size_t Characters(const EditLine& line) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.Length; ++i) n += IsFollow(static_cast<unsigned char>(line.Text[i])) ? 0 : 1;
  return n;
}

bool SamePrefix(const EditLine& a, const EditLine& b, std::size_t n) { return std::memcmp(a.Text, b.Text, n) == 0; }

bool Unchanged() { return after.Length == before.Length && SamePrefix(after, before, before.Length); }

void CheckShape(const EditLine& line) {
  FUZZ_CHECK(line.Length <= kMaxLine, "a line of %zu bytes", line.Length);
  std::size_t open = 0;  // follow bytes the current character may still take
  for (std::size_t i = 0; i < line.Length; ++i) {
    const auto b = static_cast<unsigned char>(line.Text[i]);
    if (IsFollow(b)) {
      FUZZ_CHECK(open > 0, "a follow byte at %zu without its lead", i);
      --open;
      continue;
    }
    open = LeadLength(b) > 0 ? LeadLength(b) - 1 : 0;
    FUZZ_CHECK(i + LeadLength(b) <= kMaxLine, "a lead byte at %zu without room for its character", i);
  }
  constexpr std::size_t kCapacities[] = {0, 1, 2, 79, 80, 125, 126, 200};
  for (std::size_t capacity : kCapacities) {
    const std::size_t n = FittingLength(line, capacity);
    const std::size_t most = capacity < line.Length ? capacity : line.Length;
    FUZZ_CHECK(n <= most, "%zu bytes for a variable of %zu", n, capacity);
    // A part ending at k cuts a character when the byte at k is a follow byte.
    auto cuts = [&line](std::size_t k) {
      return k < line.Length && IsFollow(static_cast<unsigned char>(line.Text[k]));
    };
    FUZZ_CHECK(!cuts(n), "the part of %zu bytes for a variable of %zu cuts a character", n, capacity);
    // ... and ends in an incomplete character when its last lead byte promises more.
    auto open_end = [&line](std::size_t k) {
      std::size_t s = k;
      while (s > 0 && k - s < 4 && (s == k || IsFollow(static_cast<unsigned char>(line.Text[s])))) --s;
      return s < k && LeadLength(static_cast<unsigned char>(line.Text[s])) > k - s;
    };
    FUZZ_CHECK(!open_end(n), "the part of %zu bytes for a variable of %zu ends in half a character", n, capacity);
    for (std::size_t k = n + 1; k <= most; ++k)
      FUZZ_CHECK(cuts(k) || open_end(k), "%zu bytes for a variable of %zu, but %zu fit", n, capacity, k);
  }
}

void CheckKey(std::size_t& cells) {
  const auto b = static_cast<unsigned char>(current_key.Char);
  const EditResult r = current_result;
  switch (r.Action) {
    case EditAction::Ignore: FUZZ_CHECK(Unchanged(), "an ignored key changed the line"); break;
    case EditAction::End:
      FUZZ_CHECK(b == '\r' || b == '\n', "a line ended by another key");
      FUZZ_CHECK(Unchanged(), "Enter changed the line");
      break;
    case EditAction::Echo:
      FUZZ_CHECK(b >= 32 && b != 127, "a control key echoed");
      FUZZ_CHECK(after.Length == before.Length + 1 && SamePrefix(after, before, before.Length) &&
                     after.Text[before.Length] == current_key.Char,
                 "the echoed key is not the one appended");
      cells += IsFollow(b) ? 0 : 1;
      break;
    case EditAction::Erase:
      FUZZ_CHECK(b == 8 || b == 127 || b == 27, "characters erased by another key");
      FUZZ_CHECK(after.Length < before.Length && SamePrefix(after, before, after.Length),
                 "the erase is no cut at the end");
      FUZZ_CHECK(r.Cells <= cells, "more cells erased than shown");
      cells -= r.Cells;
      break;
  }
  if (b == 0 || (b < 32 && b != 8 && b != 27 && b != '\r' && b != '\n'))
    FUZZ_CHECK(r.Action == EditAction::Ignore, "a function or control key was not ignored");
  if (b >= 32 && b < 127) FUZZ_CHECK((r.Action == EditAction::Echo) == (before.Length < kMaxLine), "a printable key");
  if (b == '\r' || b == '\n') FUZZ_CHECK(r.Action == EditAction::End, "Enter did not end the line");
  if (b == 27) FUZZ_CHECK(after.Length == 0, "Esc left characters");
  if (b == 8 || b == 127) {
    const bool one_removed = before.Length == 0 ? after.Length == 0 : Characters(before) - Characters(after) == 1;
    FUZZ_CHECK(one_removed, "Backspace removed other than one character");
  }
  FUZZ_CHECK(cells == Characters(after), "%zu cells shown for %zu characters", cells, Characters(after));
}

}  // namespace

// Layout: a mode byte (bit 0: terminal bytes to decode; otherwise one key a byte, and
// a 0 byte takes the next byte as a function key's code); then the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const bool decode = data[0] & 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;
  after = EditLine{};
  std::size_t cells = 0;
  AnswerLeft left = AnswerLeft::None;
  for (std::size_t used = 0; used < length;) {
    if (decode) {
      const auto d = NextToken(bytes + used, length - used, false, left);
      FUZZ_CHECK(d.Kind != TokenKind::NeedMore, "more bytes wanted at the end of input");
      FUZZ_CHECK(d.Used > 0 && d.Used <= length - used, "a key of %zu bytes out of %zu", d.Used, length - used);
      used += d.Used;
      if (d.Kind != TokenKind::Key) continue;
      current_key = d.Value;
    } else {
      current_key = {bytes[used], 0};
      if (bytes[used++] == 0 && used < length) current_key.Code = static_cast<uint8_t>(bytes[used++]);
    }
    before = after;
    current_result = EditKey(after, current_key);
    CheckKey(cells);
    CheckShape(after);
    if (current_result.Action == EditAction::End) {
      after = EditLine{};
      cells = 0;
    }
  }
  return 0;
}
