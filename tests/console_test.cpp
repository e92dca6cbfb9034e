#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/death.h"

namespace viereck::platform {
namespace {

// Standard input is a pipe the test types into; standard output a file the test reads
// back after Finish() has put the real one back (so gtest's own lines stay out).
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    shown_.clear();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    saved_in_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    keyboard_ = fds[1];
    std::fflush(stdout);
    saved_out_ = dup(STDOUT_FILENO);
    screen_ = fileno(std::tmpfile());
    dup2(screen_, STDOUT_FILENO);
  }
  void TearDown() override {
    Finish();
    if (keyboard_ >= 0) close(keyboard_);
    dup2(saved_in_, STDIN_FILENO);
    close(saved_in_);
    ResetConsole();
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(keyboard_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndInput() {
    close(keyboard_);
    keyboard_ = -1;
  }
  // What the console wrote.
  std::string Finish() {
    if (saved_out_ >= 0) {
      ConsoleFlush();
      dup2(saved_out_, STDOUT_FILENO);
      close(saved_out_);
      saved_out_ = -1;
      lseek(screen_, 0, SEEK_SET);
      char buffer[4096];
      for (ssize_t n; (n = read(screen_, buffer, sizeof buffer)) > 0;)
        shown_.append(buffer, static_cast<std::size_t>(n));
    }
    return shown_;
  }
  std::string ReadLine(std::size_t capacity) {
    char into[200];
    std::size_t n = ConsoleReadLn(into, capacity);
    return std::string(into, n);
  }

  int keyboard_ = -1;
  int saved_in_ = -1;
  int saved_out_ = -1;
  int screen_ = -1;
  std::string shown_;
};

struct LineCase {
  const char* Name;
  std::string Input;     // all of standard input
  std::size_t Capacity;  // of the caller's variable
  std::string Line;      // what the caller receives
  std::string Shown;     // the echo
};

TEST_F(ConsoleTest, ReadLnTable) {
  Finish();
  const std::string many(10000, 'm');
  const LineCase cases[] = {
      {"a line ended with CR LF", "some words\r\n", 80, "some words", "some words\r\n"},
      {"a line ended with LF", "abc\n", 80, "abc", "abc\r\n"},
      {"a cursor key leaves no stray characters", "ab\x1b[Acd\x1b[15~e\x1bOP\r", 80, "abcde", "abcde\r\n"},
      {"a lone Esc clears the line",
       "abc\x1b"
       "de\r",
       80, "de", "abc\b \b\b \b\b \bde\r\n"},
      {"Backspace",
       "abx\x7f"
       "c\r",
       80, "abc", "abx\b \bc\r\n"},
      {"the first capacity characters, the echo in full", "hello\r", 2, "he", "hello\r\n"},
      {"input ending in the middle of a line", "abc", 80, "abc", "abc"},
      {"no input at all", "", 80, "", ""},
      {"10,000 characters keep 126", many + "\r\n", 200, many.substr(0, 126), many.substr(0, 126) + "\r\n"},
      {"an Esc at the very end", "abc\x1b", 80, "", "abc\b \b\b \b\b \b"},
  };
  for (const LineCase& c : cases) {
    TearDown();
    SetUp();
    Type(c.Input);
    EndInput();
    std::string line = ReadLine(c.Capacity);
    std::string shown = Finish();
    EXPECT_EQ(line, c.Line) << c.Name;
    EXPECT_EQ(shown, c.Shown) << c.Name;
  }
}

TEST_F(ConsoleTest, CrLfIsOneEnterAlsoWhenTheLfComesLater) {
  Type("first\r");
  std::string first = ReadLine(80);
  Type("\nsecond\r\n");
  std::string second = ReadLine(80);
  Type("\n");  // an Enter of its own: only the LF right after a CR belongs to it
  EndInput();
  std::string third = ReadLine(80);
  std::string shown = Finish();
  EXPECT_EQ(first, "first");
  EXPECT_EQ(second, "second");
  EXPECT_EQ(third, "");
  EXPECT_EQ(shown, "first\r\nsecond\r\n\r\n");
}

TEST_F(ConsoleTest, ReadKeyCharGivesFunctionKeysAsZeroAndCode) {
  Type("x\x1b[15~\x1b[D\x1b");
  EndInput();
  std::string keys;
  while (KeyAvailable()) keys += ReadKeyChar();
  char after_end = ReadKeyChar();
  std::string shown = Finish();
  EXPECT_EQ(keys, std::string("x\0\x3f\0\x4b\x1b", 6));
  EXPECT_EQ(after_end, 0);
  EXPECT_EQ(shown, "") << "keys read with ReadKeyChar are not echoed";
}

TEST_F(ConsoleTest, AnEscWithNothingAfterItIsTheEscKeyAlsoWhileInputGoesOn) {
  Type("\x1b");
  char key = ReadKeyChar();  // decided by the short wait, not by the end of input
  Type("\x1b[B");
  bool available = KeyAvailable();
  char zero = ReadKeyChar();
  char code = ReadKeyChar();
  Finish();
  EXPECT_EQ(key, 27);
  EXPECT_TRUE(available);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(code, 80);
}

TEST_F(ConsoleTest, KeyAvailableDoesNotWaitForAnOpenEmptyInput) {
  bool available = KeyAvailable();
  Type("k");
  bool later = KeyAvailable();
  Finish();
  EXPECT_FALSE(available);
  EXPECT_TRUE(later);
}

TEST_F(ConsoleTest, OutputIsWrittenBeforeAWait) {
  ConsoleWrite("Dateiname: ");
  EndInput();
  ReadLine(80);  // input has ended, but the prompt must be out before the read
  EXPECT_EQ(Finish(), "Dateiname: ");
}

// A keyboard besides standard input, as the picture's window is one: each call gives
// the next of `Calls` (a key string each), and wakes itself for the next wait.
struct TestKeyboard {
  static inline std::vector<std::string> Calls;
  static inline std::size_t Made = 0;
  static inline int Number = -1;
  static std::size_t Read(char* keys, std::size_t room) {
    std::string give = Made < Calls.size() ? Calls[Made] : "";
    ++Made;
    if (Made < Calls.size()) WakeInputSource(Number);
    std::size_t n = std::min(give.size(), room);
    std::memcpy(keys, give.data(), n);
    return n;
  }
  explicit TestKeyboard(std::vector<std::string> calls) {
    Calls = std::move(calls);
    Made = 0;
    Number = AttachKeyboard(kNoInputHandle, Read);
    WakeInputSource(Number);
  }
  ~TestKeyboard() { DetachKeyboard(Number); }
};

TEST_F(ConsoleTest, WithAnotherKeyboardWaitsGoOnAfterTheEndOfInput) {
  EndInput();
  std::string line;
  {
    TestKeyboard window({"", "", std::string("o\0\x48k\r", 5)});  // Up, ignored by the line
    line = ReadLine(80);
  }
  std::string shown = Finish();
  EXPECT_EQ(line, "ok");
  EXPECT_EQ(shown, "ok\r\n");
  EXPECT_EQ(TestKeyboard::Made, 3u);
}

// Another source shows the picture in the same wait; a key sent through standard input
// once it shows is the key that ends it, while what was typed before it showed goes.
constinit int show_keyboard = -1;
void ShowThePicture(int) {
  if (show_keyboard >= 0 && write(show_keyboard, "x", 1) == 1) show_keyboard = -1;
}

TEST_F(ConsoleTest, AKeySentOnceThePictureShowsIsKept) {
  Type("typed ahead");
  show_keyboard = keyboard_;
  int picture = AddInputSource(kNoInputHandle, ShowThePicture);
  WakeInputSource(picture);
  DiscardTypedAhead();
  RemoveInputSource(picture);
  EndInput();
  EXPECT_EQ(show_keyboard, -1) << "the picture was not shown";
  EXPECT_EQ(ReadKeyChar(), 'x');
  EXPECT_EQ(ReadKeyChar(), 0) << "no key can come any more";
}

TEST_F(ConsoleTest, AnotherKeyboardsFunctionKeysReadAsZeroAndCode) {
  EndInput();
  char a, b, c;
  {
    TestKeyboard window({std::string("\0", 1), ";z"});  // a function key split between two calls
    a = ReadKeyChar(), b = ReadKeyChar(), c = ReadKeyChar();
  }
  char d = ReadKeyChar();
  Finish();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 59);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(d, 0) << "no key can come any more";
}

// Ctrl-C among the bytes of standard input is Ctrl-Break, ahead of keys typed before it.
void CtrlCFromInput(const char* bytes, bool read_line) {
  testing_support::StdoutToStderr();
  int fds[2];
  if (pipe(fds) != 0) _exit(1);
  dup2(fds[0], STDIN_FILENO);
  if (write(fds[1], bytes, std::char_traits<char>::length(bytes)) < 0) _exit(1);
  ConsoleWrite("shown");
  if (read_line) {
    ConsoleReadLn();
  } else {
    while (KeyAvailable()) ReadKeyChar();
  }
  _exit(0);
}

TEST(ConsoleDeathTest, CtrlCInTheInputIsCtrlBreak) {
  EXPECT_EXIT(CtrlCFromInput("ab\x03"
                             "cd\r",
                             true),
              testing::ExitedWithCode(255), "^shown\\^C\r\n$");
  EXPECT_EXIT(CtrlCFromInput("x\x03", false), testing::ExitedWithCode(255), "^shown\\^C\r\n$");
}

TEST(ConsoleDeathTest, CtrlCFromAnotherKeyboardIsCtrlBreak) {
  EXPECT_EXIT((testing_support::StdoutToStderr(), TestKeyboard({"a\x03"}), ReadKeyChar()), testing::ExitedWithCode(255),
              "^\\^C\r\n$");
}

}  // namespace
}  // namespace viereck::platform
