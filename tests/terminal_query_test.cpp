#include "platform/graphics/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

namespace viereck::platform {
namespace {

constexpr std::size_t kAll = ~std::size_t{0};  // every byte read

struct Reply {
  std::string Bytes;
  bool Answered, Sixel, Kitty;
  int AreaX, AreaY;
  std::string Keys;
  std::size_t Used;
};

TEST(TerminalQueryTest, AnswersTakenKeysKept) {
  const Reply table[] = {
      // xterm as a VT340, answering the size too
      {"\x1b[4;960;1280t\x1b[6;20;10t\x1b[?63;1;2;3;4;6;9;15;16;22;28c", true, true, false, 1280, 960, "", kAll},
      {"\x1b[?1;2c", true, false, false, 0, 0, "", kAll},  // tmux, xterm as itself
      {"\x1b[?62;4c", true, true, false, 0, 0, "", kAll},
      {"\x1b[?64;14;21c", true, false, false, 0, 0, "", kAll},               // 14 is no sixel
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true, 0, 0, "", kAll},  // kitty
      {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", true, false, false, 0, 0, "", kAll},
      // keys typed meanwhile, around and between the answers, in order
      {"ab\x1b[A\x1b_Gi=31;OK\x1b\\x\x1b[?62;4c\r", true, true, true, 0, 0, "ab\x1b[Ax\r", kAll},
      {"\x03", false, false, false, 0, 0, "\x03", kAll},
      // an answer cut short waits for the rest
      {"q\x1b[?62;4", false, false, false, 0, 0, "q", 1},
      {"\x1b_Gi=31;O", false, false, false, 0, 0, "", 0},
      {"\x1b", false, false, false, 0, 0, "", 0},
      {"\x1bx", false, false, false, 0, 0, "\x1bx", kAll},
  };
  for (const Reply& r : table) {
    TerminalReplies replies{};
    char keys[64];
    std::size_t used = 0;
    std::size_t n = TakeReplies(r.Bytes.data(), r.Bytes.size(), true, replies, keys, used);
    EXPECT_EQ(replies.Answered, r.Answered) << r.Bytes.substr(1);
    EXPECT_EQ(replies.Sixel, r.Sixel) << r.Bytes.substr(1);
    EXPECT_EQ(replies.Kitty, r.Kitty) << r.Bytes.substr(1);
    EXPECT_EQ(replies.AreaX, r.AreaX) << r.Bytes.substr(1);
    EXPECT_EQ(replies.AreaY, r.AreaY) << r.Bytes.substr(1);
    EXPECT_EQ(std::string(keys, n), r.Keys) << r.Bytes.substr(1);
    EXPECT_EQ(used, r.Used == kAll ? r.Bytes.size() : r.Used) << r.Bytes.substr(1);
  }
}

TEST(TerminalQueryTest, CutShortAtTheEndTheBytesAreKeys) {
  TerminalReplies replies{};
  char keys[16];
  std::size_t used = 0;
  std::string bytes = "\x1b[1;5";
  EXPECT_EQ(std::string(keys, TakeReplies(bytes.data(), bytes.size(), false, replies, keys, used)), bytes);
  EXPECT_EQ(used, bytes.size());
}

TEST(TerminalQueryTest, TheDeviceAttributesAskedLast) {
  char q[96];
  EXPECT_EQ(std::string(q, WriteQueries(q, sizeof q, true)),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[16t\x1b[c");
  EXPECT_EQ(std::string(q, WriteQueries(q, sizeof q, false)), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
  // In tmux or screen, which take the kitty query for a title: no kitty query.
  EXPECT_EQ(std::string(q, WriteQueries(q, sizeof q, true, false)), "\x1b[14t\x1b[16t\x1b[c");
}

}  // namespace
}  // namespace viereck::platform
