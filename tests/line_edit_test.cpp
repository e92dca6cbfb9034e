#include "platform/console/line_edit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace viereck::platform {
namespace {

constexpr Key F(uint8_t code) { return {0, code}; }

struct Typed {
  std::string Line;    // what the line holds
  std::string Screen;  // what the echo wrote
  bool Ended;
};

// Runs keys through the rule as the console does, every character of `text` one key,
// then `extra`; stops at Enter.
Typed Type(const std::string& text, std::initializer_list<Key> extra = {}) {
  EditLine line{};
  Typed out{"", "", false};
  auto apply = [&](Key key) {
    if (out.Ended) return;
    EditResult r = EditKey(line, key);
    switch (r.Action) {
      case EditAction::Echo: out.Screen += key.Char; break;
      case EditAction::Erase:
        for (std::size_t i = 0; i < r.Cells; ++i) out.Screen += "\b \b";
        break;
      case EditAction::End:
        out.Screen += "\r\n";
        out.Ended = true;
        break;
      case EditAction::Ignore: break;
    }
  };
  for (char c : text) apply({c, 0});
  for (Key k : extra) apply(k);
  out.Line.assign(line.Text, line.Length);
  return out;
}

struct Case {
  const char* Name;
  std::string Keys;
  std::string Line;
  std::string Screen;
  bool Ended;
};

TEST(LineEditTest, Table) {
  const std::string x126(126, 'x');
  // One case a line; the escapes end where their strings are split.
  // clang-format off
  const Case cases[] = {
      {"plain characters are echoed", "abc", "abc", "abc", false},
      {"CR ends the line", "ab\rcd", "ab", "ab\r\n", true},
      {"LF ends the line too", "ab\ncd", "ab", "ab\r\n", true},
      {"Backspace removes the last", "abc\b", "ab", "abc\b \b", false},
      {"DEL is Backspace", "abc\x7f\x7f", "a", "abc\b \b\b \b", false},
      {"Backspace on an empty line does nothing", "\b\x7f" "a", "a", "a", false},
      {"Esc removes the whole line", "abc\x1b" "d", "d", "abc\b \b\b \b\b \bd", false},
      {"Esc on an empty line does nothing", "\x1b", "", "", false},
      {"control keys are ignored", "a\x01\x04\t\x1a" "b", "ab", "ab", false},
      {"blank and tilde are printable", " ~", " ~", " ~", false},
      {"126 characters fit", x126, x126, x126, false},
      {"the 127th is ignored", x126 + "yz", x126, x126, false},
      {"room again after Backspace", x126 + "y\bz", x126.substr(0, 125) + "z", x126 + "\b \bz", false},
      {"Enter on an empty line", "\r", "", "\r\n", true},
      {"a UTF-8 character is one for Backspace", "a\xc3\xa4\b", "a", "a\xc3\xa4\b \b", false},
      {"Esc blanks one cell per character", "\xe2\x82\xac" "b\x1b", "", "\xe2\x82\xac" "b\b \b\b \b", false},
      {"a character that does not fit is dropped whole", x126.substr(0, 125) + "\xc3\xa4" "b",
       x126.substr(0, 125) + "b", x126.substr(0, 125) + "b", false},
      {"a stray follow byte is ignored", "a\xa4" "b", "ab", "ab", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    Typed t = Type(c.Keys);
    EXPECT_EQ(t.Line, c.Line) << c.Name;
    EXPECT_EQ(t.Screen, c.Screen) << c.Name;
    EXPECT_EQ(t.Ended, c.Ended) << c.Name;
  }
}

TEST(LineEditTest, FunctionAndCursorKeysAreIgnored) {
  Typed t = Type("ab", {F(KeyF1), F(KeyUp), F(KeyHome), F(KeyDel), F(3), {'c', 0}});
  EXPECT_EQ(t.Line, "abc");
  EXPECT_EQ(t.Screen, "abc");
}

TEST(LineEditTest, FittingLengthKeepsCharactersWhole) {
  EditLine line{};
  for (char c : std::string("ab\xc3\xa4"
                            "c"))
    EditKey(line, {c, 0});
  ASSERT_EQ(line.Length, 5u);
  EXPECT_EQ(FittingLength(line, 0), 0u);
  EXPECT_EQ(FittingLength(line, 2), 2u);
  EXPECT_EQ(FittingLength(line, 3), 2u);  // not half of the a-umlaut
  EXPECT_EQ(FittingLength(line, 4), 4u);
  EXPECT_EQ(FittingLength(line, 80), 5u);
}

TEST(LineEditTest, FittingLengthDropsACharacterLeftIncompleteAtTheEnd) {
  EditLine line{};
  for (char c : std::string("ab\xc3")) EditKey(line, {c, 0});  // Enter came after the lead byte
  ASSERT_EQ(line.Length, 3u);
  EXPECT_EQ(FittingLength(line, 255), 2u);
}

// The cut of a name: never inside a character, never after a lead byte whose
// character is not all there; bytes that are no UTF-8 stay as they are.
TEST(LineEditTest, WholeCharactersCutsAtACharacterBoundary) {
  const std::string a78(78, 'a');
  struct Case {
    std::string Text;
    std::size_t Capacity;
    std::size_t Expected;
    // One case a line; the escapes end where their strings are split.
    // clang-format off
  } cases[] = {
      {a78 + "\xc3\xa4" "b", 79, 78},      // the name: 78 a, a-umlaut, b
      {a78 + "b\xc3\xa4", 79, 79},         // the cut falls before the a-umlaut
      {a78 + "\xc3\xa4", 80, 80},          // all of it fits
      {"x\xe2\x82\xac", 3, 1},            // the euro sign, three bytes, cut after two
      {"x\xf0\x9f\x98\x80", 4, 1},       // four bytes cut after three
      {"x\xf0\x9f\x98\x80", 5, 5},
      {"ab\xc3", 255, 2},                   // a lead byte alone at the end
      {"ab\xe2\x82", 255, 2},              // two of three bytes at the end
      {"ab\xe4", 255, 2},                   // Latin-1 a-umlaut: a lead byte for UTF-8
      {"ab\xe4\xe4", 255, 2},               // two of them
      {"a\x80\x80\x80\x80" "b", 3, 3},      // stray follow bytes: no character to keep whole
      {"\xff\xfe", 1, 1},                  // no UTF-8 at all
      {"", 79, 0},
      {"COM1", 79, 4},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text) + " in " + std::to_string(c.Capacity));
    EXPECT_EQ(WholeCharacters(c.Text, c.Capacity), c.Expected);
  }
}

}  // namespace
}  // namespace viereck::platform
