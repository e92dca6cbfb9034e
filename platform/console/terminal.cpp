#include "terminal.h"

namespace viereck::platform {
namespace {

// A key's sequence longer than this is no key; its ESC then stands alone.
constexpr std::size_t kLongestSequence = 16;

Token Plain(char c) { return {TokenKind::Key, 1, {c, 0}}; }
Token Extended(std::size_t used, uint8_t code) { return {TokenKind::Key, used, {0, code}}; }
Token Ignored(std::size_t used) { return {TokenKind::Ignored, used, {0, 0}}; }
Token Reply(std::size_t used) { return {TokenKind::Reply, used, {0, 0}}; }
constexpr Token kNeedMore = {TokenKind::NeedMore, 0, {0, 0}};
// A sequence cut short: wait for the rest, or read the ESC alone.
Token CutShort(bool more_may_come) { return more_may_come ? kNeedMore : Plain(27); }

bool Parameter(unsigned char c) { return c >= 0x20 && c <= 0x3F; }
bool Final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// What an answer string holds: printable characters only.
bool InString(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// The code of a letter-final key: ESC [ A, ESC O P, ESC [ 1;5A ...; 0 when none.
uint8_t LetterKey(char final) {
  switch (final) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': return KeyF1;
    case 'Q': return KeyF1 + 1;
    case 'R': return KeyF1 + 2;
    case 'S': return KeyF1 + 3;
    default: return 0;
  }
}

// The code of ESC [ n ~ (VT220 keys and F5 onward; rxvt's 7, 8 and 11..14 too).
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return KeyHome;
    case 2: return KeyIns;
    case 3: return KeyDel;
    case 4:
    case 8: return KeyEnd;
    case 5: return KeyPgUp;
    case 6: return KeyPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(KeyF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(KeyF1 + 5 + n - 17);
    case 23: return KeyF11;
    case 24: return KeyF12;
    default: return 0;
  }
}

// ESC [ parameters final. `bytes` starts at the ESC.
Token DecodeCsi(const char* bytes, std::size_t length, bool more_may_come, AnswerLeft& left) {
  if (length < 3) return CutShort(more_may_come);
  if (bytes[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A .. E
    if (length < 4) return CutShort(more_may_come);
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return Extended(4, static_cast<uint8_t>(KeyF1 + bytes[3] - 'A'));
    return Plain(27);
  }
  const char first = bytes[2];
  // Private parameters (ESC [ ? ..., ESC [ < ...): a terminal's answer, of any length.
  if (first == '<' || first == '=' || first == '>' || first == '?') {
    std::size_t i = 3;
    while (i < length && Parameter(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i == length) {
      if (more_may_come) return kNeedMore;
      left = AnswerLeft::Csi;
      return Ignored(length);
    }
    return Final(static_cast<unsigned char>(bytes[i])) ? Reply(i + 1) : Ignored(i);
  }
  std::size_t i = 2;
  while (i < length && i < kLongestSequence) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c <= 0x3F) {  // parameters and intermediates
      ++i;
      continue;
    }
    if (c < 0x40 || c > 0x7E) return Plain(27);  // no sequence after all
    break;
  }
  if (i >= kLongestSequence) return Plain(27);
  if (i >= length) return CutShort(more_may_come);
  std::size_t used = i + 1;
  char final = bytes[i];
  if (final == 't' || final == 'c') return Reply(used);  // the text area's size, the device
  int number = 0;
  for (std::size_t k = 2; k < i && bytes[k] >= '0' && bytes[k] <= '9' && number < 1000; ++k)
    number = number * 10 + (bytes[k] - '0');
  uint8_t code = 0;
  if (final == '~')
    code = TildeKey(number);
  else if (final == 'Z')
    code = KeyShiftTab;
  // Letter keys carry no number or 1 before their modifier (ESC [ 1;5A); others, such
  // as the cursor report ESC [ 24;80R, are no keys.
  else if (number <= 1)
    code = LetterKey(final);
  return code != 0 ? Extended(used, code) : Ignored(used);
}

// The rest of an answer begun earlier: `left` says which. Ignored up to its end; a byte
// that cannot be in it ends it too, and is read anew.
std::size_t SkipAnswerRest(const char* bytes, std::size_t length, bool more_may_come, AnswerLeft& left) {
  std::size_t i = 0;
  if (left == AnswerLeft::Csi) {
    while (i < length && Parameter(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i == length) return i;
    left = AnswerLeft::None;
    return Final(static_cast<unsigned char>(bytes[i])) ? i + 1 : i;
  }
  while (i < length && InString(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i == length) return i;
  if (bytes[i] == 27 && i + 1 == length && more_may_come) return i;  // ESC \ may follow
  left = AnswerLeft::None;
  return bytes[i] == 27 && i + 1 < length && bytes[i + 1] == '\\' ? i + 2 : i;
}

// ESC _ ... ESC \, the kitty graphics answer.
Token DecodeString(const char* bytes, std::size_t length, bool more_may_come, AnswerLeft& left) {
  std::size_t i = 2;
  while (i < length && InString(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i + 1 < length && bytes[i] == 27 && bytes[i + 1] == '\\') return Reply(i + 2);
  if (i < length && !(bytes[i] == 27 && i + 1 == length)) return Ignored(i);  // broken off: no answer
  if (more_may_come) return kNeedMore;
  left = AnswerLeft::String;
  return Ignored(i);  // a last ESC stays: the rest may begin with its backslash
}

}  // namespace

Token NextToken(const char* bytes, std::size_t length, bool more_may_come, AnswerLeft& left) {
  if (left != AnswerLeft::None) {
    std::size_t skipped = SkipAnswerRest(bytes, length, more_may_come, left);
    if (skipped > 0) return Ignored(skipped);
    if (left != AnswerLeft::None) return kNeedMore;  // a last ESC that may end it
  }
  if (bytes[0] == 0) return Extended(1, 3);
  if (bytes[0] != 27) return Plain(bytes[0]);
  if (length < 2) return CutShort(more_may_come);
  if (bytes[1] == '[') return DecodeCsi(bytes, length, more_may_come, left);
  if (bytes[1] == '_') return DecodeString(bytes, length, more_may_come, left);
  if (bytes[1] == 'O') {  // SS3: F1..F4, and cursor keys in application mode
    if (length < 3) return CutShort(more_may_come);
    uint8_t code = LetterKey(bytes[2]);
    return code != 0 ? Extended(3, code) : Plain(27);
  }
  return Plain(27);
}

}  // namespace viereck::platform
