/*
 * Feeds byte sequences to NextToken and switches a pseudo-terminal in and out of raw mode.
 * NextToken looks only at the front of the buffer and tells the kind of token, the bytes it takes
 * and, for a key, its value; the caller drops those bytes and calls again with the rest. The bool
 * says whether more bytes may still come, and AnswerLeft carries a half-read answer from one call
 * to the next. The raw mode tests put another descriptor in place of standard input, so each must
 * put the old one back for the tests after it.
 */
#include "platform/console/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace viereck::platform {
namespace {

// One row: the bytes and the token expected at their front. Char and Code are compared for keys
// only, so their zeros in other rows say nothing. A key without a character has Char 0 and is told
// by Code.
struct Sequence {
  std::string Bytes;
  TokenKind Kind;
  std::size_t Used;
  char Char;
  uint8_t Code;
};

constexpr auto K = TokenKind::Key;
constexpr auto R = TokenKind::Reply;
constexpr auto I = TokenKind::Ignored;
constexpr auto N = TokenKind::NeedMore;

// Makes a failure message readable: an escape byte would steer the terminal that shows it, so
// "\x1b[A" is printed as ESC[A.
std::string Shown(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) shown += c == 27 ? std::string("ESC") : std::string(1, c);
  return shown;
}

// More bytes may follow here, so an unfinished sequence gives NeedMore and takes nothing. Used can
// be shorter than the input: "\r\n" gives Enter with 1 byte used, and the kitty error takes 15 +
// 100 + 2 = 117 bytes and leaves the x. Bytes that cannot become a sequence give a plain Esc of 1
// byte.
TEST(NextTokenTest, Table) {
  const Sequence table[] = {
      {"a", K, 1, 'a', 0},
      {"\r\n", K, 1, '\r', 0},
      {std::string(1, '\0'), K, 1, 0, 3},  // Ctrl-Space as on the PC
      {"\x03", K, 1, 3, 0},
      {"\x7f", K, 1, 127, 0},
      {"\x1b[A", K, 3, 0, KeyUp},
      {"\x1b[B", K, 3, 0, KeyDown},
      {"\x1b[C", K, 3, 0, KeyRight},
      {"\x1b[D", K, 3, 0, KeyLeft},
      {"\x1b[H", K, 3, 0, KeyHome},
      {"\x1b[F", K, 3, 0, KeyEnd},
      {"\x1bOA", K, 3, 0, KeyUp},  // application cursor mode
      {"\x1bOH", K, 3, 0, KeyHome},
      {"\x1bOP", K, 3, 0, 59},
      {"\x1bOS", K, 3, 0, 62},
      {"\x1b[1~", K, 4, 0, KeyHome},
      {"\x1b[2~", K, 4, 0, KeyIns},
      {"\x1b[3~", K, 4, 0, KeyDel},
      {"\x1b[4~", K, 4, 0, KeyEnd},
      {"\x1b[5~", K, 4, 0, KeyPgUp},
      {"\x1b[6~", K, 4, 0, KeyPgDn},
      {"\x1b[7~", K, 4, 0, KeyHome},
      {"\x1b[8~", K, 4, 0, KeyEnd},
      {"\x1b[11~", K, 5, 0, 59},
      {"\x1b[15~", K, 5, 0, 63},
      {"\x1b[17~", K, 5, 0, 64},
      {"\x1b[21~", K, 5, 0, 68},
      {"\x1b[23~", K, 5, 0, KeyF11},
      {"\x1b[24~", K, 5, 0, KeyF12},
      {"\x1b[[A", K, 4, 0, 59},  // Linux console
      {"\x1b[[E", K, 4, 0, 63},
      {"\x1b[1;5A", K, 6, 0, KeyUp},  // Ctrl-Up
      {"\x1b[1;2P", K, 6, 0, 59},     // Shift-F1
      {"\x1b[3;5~", K, 6, 0, KeyDel},
      {"\x1b[15;2~", K, 7, 0, 63},
      {"\x1b[Z", K, 3, 0, KeyShiftTab},
      {"\x1b[Ax", K, 3, 0, KeyUp},  // the next key stays
      {"\x1b[200~", I, 6, 0, 0},    // paste mark
      {"\x1b[16~", I, 5, 0, 0},
      {"\x1b[?1;2c", R, 7, 0, 0},  // a terminal's answer
      {"\x1b[?63;1;2;3;4;6;9;15;16;22;28c", R, 30, 0, 0},
      {"\x1b[4;960;1280t", R, 13, 0, 0},
      {"\x1b[24;80R", I, 8, 0, 0},
      {"\x1b[<0;3;4M", R, 9, 0, 0},
      {"\x1b_Gi=31;OK\x1b\\", R, 12, 0, 0},  // kitty's
      {"\x1b_Gi=31;EINVAL:" + std::string(100, 'e') + "\x1b\\x", R, 117, 0, 0},
      {"\x1b_Gab\rc", I, 5, 0, 0},  // broken off: the Enter is a key again
      {"\x1b_Gi=31;O", N, 0, 0, 0},
      {"\x1b[?62;", N, 0, 0, 0},
      {"\x1b", N, 0, 0, 0},
      {"\x1b[", N, 0, 0, 0},
      {"\x1b[1;5", N, 0, 0, 0},
      {"\x1bO", N, 0, 0, 0},
      {"\x1b[[", N, 0, 0, 0},
      {"\x1bx", K, 1, 27, 0},  // Esc, then x
      {"\x1b\x1b[A", K, 1, 27, 0},
      {"\x1bOx", K, 1, 27, 0},
      {"\x1b[1\x01", K, 1, 27, 0},  // no sequence after all
      {"\x1b[" + std::string(20, '1') + "~", K, 1, 27, 0},
  };
  for (const Sequence& s : table) {
    // Fresh for each row, or an answer left open by one row could swallow the bytes of the next.
    AnswerLeft left = AnswerLeft::None;
    Token t = NextToken(s.Bytes.data(), s.Bytes.size(), true, left);
    EXPECT_EQ(t.Kind, s.Kind) << Shown(s.Bytes);
    EXPECT_EQ(t.Used, s.Used) << Shown(s.Bytes);
    // Even a cut answer leaves no state while more may come: its bytes stay in the buffer and are
    // read again from the start.
    EXPECT_EQ(left, AnswerLeft::None) << Shown(s.Bytes);
    if (s.Kind == K) {
      EXPECT_EQ(t.Value.Char, s.Char) << Shown(s.Bytes);
      EXPECT_EQ(t.Value.Code, s.Code) << Shown(s.Bytes);
    }
  }
}

// The same beginnings that give NeedMore in the table, now with no more bytes to come. Only the
// Esc is taken, so after "\x1b[1;5" the four bytes "[1;5" remain for the next calls.
TEST(NextTokenTest, ASequenceCutShortAtTheEndIsAnEscAndItsBytes) {
  for (std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[["}) {
    AnswerLeft left = AnswerLeft::None;
    Token t = NextToken(bytes.data(), bytes.size(), false, left);
    EXPECT_EQ(t.Kind, K);
    EXPECT_EQ(t.Used, 1u);
    EXPECT_EQ(t.Value.Char, 27);
  }
}

// An answer whose rest comes after the wait for it (a late terminal, a query's bound
// passed in its middle): the rest is no key either, however long, and the keys after it
// are keys again.
TEST(NextTokenTest, TheRestOfALateAnswerIsNoKey) {
  // Keys holds what must come out as typed: a key with a character as that byte, another as a zero
  // byte and its code, so Up is "\0\x48". Such a string needs its length given, as a literal would
  // end at the zero.
  struct Late {
    std::vector<std::string> Pieces;  // each read when nothing more came in time
    std::string Keys;
  };
  const Late table[] = {
      {{"\x1b[?62;", "4", "cx"}, "x"},
      {{"\x1b[?", "62;4c\r"}, "\r"},
      {{"\x1b_Gi=31;EINVAL:" + std::string(200, 'e'), std::string(300, 'f'), "\x1b\\y"}, "y"},
      {{"\x1b_Gi=31;E", "RR\x1b[A"}, std::string("\0\x48", 2)},  // broken off by a key
      {{"a\x1b_G", "b\rc"}, "a\rc"},
  };
  for (const Late& l : table) {
    // Lives across all pieces of a row, as it is the only link between an answer's start, already
    // dropped from pending, and its rest. In the first row it makes "4" and "c" part of the
    // answer, and the x after them a key.
    AnswerLeft left = AnswerLeft::None;
    std::string keys, pending;
    for (const std::string& piece : l.Pieces) {
      pending += piece;
      while (!pending.empty()) {
        Token t = NextToken(pending.data(), pending.size(), false, left);
        // With no more to come each call must take something. A NeedMore takes 0 bytes and would
        // keep this loop running forever, hence the ASSERT.
        ASSERT_NE(t.Kind, N);
        if (t.Kind == K)
          keys +=
              t.Value.Char == 0 ? std::string(1, '\0') + static_cast<char>(t.Value.Code) : std::string(1, t.Value.Char);
        pending.erase(0, t.Used);
      }
    }
    EXPECT_EQ(keys, l.Keys) << Shown(l.Pieces[0]);
    // The end of the answer, or the key that broke it off, must have cleared the state, or later
    // keys would be lost.
    EXPECT_EQ(left, AnswerLeft::None) << Shown(l.Pieces[0]);
  }
}

// Raw mode on a real pseudo-terminal as standard input.
class RawModeTest : public testing::Test {
 protected:
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. The old
  // standard input is duplicated before dup2 replaces it; the slave's own descriptor can then be
  // closed, since descriptor 0 still refers to it.
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    close(slave);
  }
  // The settings are restored first, while descriptor 0 is still the pseudo-terminal, which also
  // covers a test that an ASSERT ended in raw mode.
  void TearDown() override {
    RestoreTerminal();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    close(master_);
  }
  // Both stay -1 until opened. gtest runs TearDown after a failed SetUp too, and dup2 and close
  // then merely fail on them.
  int master_ = -1;
  int saved_stdin_ = -1;
};

TEST_F(RawModeTest, EntersRawModeAndRestoresTheSettingsFound) {
  termios before{};
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
  ASSERT_TRUE(EnterRawMode());
  termios raw{};
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &raw), 0);
  // Without ICANON bytes arrive without waiting for a whole line, and without ICRNL below Enter
  // stays "\r", the byte the key table expects.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C must still raise SIGINT";
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  // Output processing must stay as found, or a newline printed in raw mode might no longer return
  // to the first column.
  EXPECT_EQ(raw.c_oflag, before.c_oflag);
  EXPECT_EQ(raw.c_cc[VINTR], before.c_cc[VINTR]);
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE) << "a suspended run would come back without raw mode";
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_TRUE(EnterRawMode());  // a second call keeps the first settings to restore
  RestoreTerminal();
  termios after{};
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

// /dev/null has no terminal settings, so entering must report false, and the restoring call after
// it has nothing to put back.
TEST(RawModeNoTerminalTest, AFileIsLeftAlone) {
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  close(null);
  EXPECT_FALSE(EnterRawMode());
  RestoreTerminal();
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
}  // namespace viereck::platform
