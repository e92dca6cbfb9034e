#include "platform/console/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace viereck::platform {
namespace {

struct Sequence {
  std::string Bytes;
  DecodeStatus Status;
  std::size_t Used;
  char Char;
  uint8_t Code;
};

constexpr auto K = DecodeStatus::Key;
constexpr auto I = DecodeStatus::Ignored;
constexpr auto N = DecodeStatus::NeedMore;

TEST(DecodeKeyTest, Table) {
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
      {"\x1b[?1;2c", I, 7, 0, 0},  // a terminal's report
      {"\x1b[24;80R", I, 8, 0, 0},
      {"\x1b[<0;3;4M", I, 9, 0, 0},
      {"\x1b_Gi=31;OK\x1b\\", I, 12, 0, 0},  // a kitty answer after the bound
      {"\x1b_Gi=31;O", N, 0, 0, 0},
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
    Decoded d = DecodeKey(s.Bytes.data(), s.Bytes.size(), true);
    std::string shown;
    for (char c : s.Bytes) shown += c == 27 ? std::string("ESC") : std::string(1, c);
    EXPECT_EQ(d.Status, s.Status) << shown;
    EXPECT_EQ(d.Used, s.Used) << shown;
    if (s.Status == K) {
      EXPECT_EQ(d.Value.Char, s.Char) << shown;
      EXPECT_EQ(d.Value.Code, s.Code) << shown;
    }
  }
}

TEST(DecodeKeyTest, ASequenceCutShortAtTheEndIsAnEscAndItsBytes) {
  for (std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[["}) {
    Decoded d = DecodeKey(bytes.data(), bytes.size(), false);
    EXPECT_EQ(d.Status, K);
    EXPECT_EQ(d.Used, 1u);
    EXPECT_EQ(d.Value.Char, 27);
  }
}

// Raw mode on a real pseudo-terminal as standard input.
class RawModeTest : public testing::Test {
 protected:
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
  void TearDown() override {
    RestoreTerminal();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    close(master_);
  }
  int master_ = -1;
  int saved_stdin_ = -1;
};

TEST_F(RawModeTest, EntersRawModeAndRestoresTheSettingsFound) {
  termios before{};
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
  ASSERT_TRUE(EnterRawMode());
  termios raw{};
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C must still raise SIGINT";
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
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
