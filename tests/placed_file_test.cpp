#include "platform/files/placed_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "support/files.h"

// The placer as a program without exit hooks of its own uses it (viereck-plot): its
// contract, whatever the platform's source behind it.
namespace viereck::platform {
namespace {

class PlacedFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Contents(const std::string& name) const { return testing_support::Contents(Path(name)); }
  std::string Entries() const { return folder_.Entries(); }
  static void Write(const PlacedFile& file, const std::string& text) {
    ASSERT_EQ(write(file.Fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  testing_support::TempFolder folder_{"placed"};
};

// Two files pending at once, one of them with a name as long as a folder entry may be
// (its temporary name is a short one): each takes its name only when placed.
TEST_F(PlacedFileTest, EachFileTakesItsNameWhenPlaced) {
  const std::string longest(255, 'n');
  Put("page", "the old page");
  PlacedFile page, other;
  ASSERT_TRUE(CreatePlacedFile(Path("page").c_str(), page)) << std::strerror(errno);
  ASSERT_TRUE(CreatePlacedFile(Path(longest).c_str(), other)) << std::strerror(errno);
  EXPECT_EQ(page.How, Placement::Beside);
  EXPECT_EQ(other.How, Placement::Beside);
  Write(page, "the new page");
  Write(other, "long");
  EXPECT_EQ(Contents("page"), "the old page");
  ASSERT_EQ(close(other.Fd), 0);
  EXPECT_EQ(PlaceFile(other), PlaceResult::Placed);
  EXPECT_EQ(Contents(longest), "long");
  EXPECT_EQ(Contents("page"), "the old page");
  ASSERT_EQ(close(page.Fd), 0);
  EXPECT_EQ(PlaceFile(page), PlaceResult::Placed);
  EXPECT_EQ(Contents("page"), "the new page");
  EXPECT_EQ(Entries(), longest + " page ");
}

// A terminating signal removes every unfinished file and ends the process by itself; a
// file size limit is a failed write, and a discarded file leaves the old one.
TEST_F(PlacedFileTest, SignalsAndSizeLimitsLeaveTheOldFile) {
  Put("page", "the old page");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    auto stopped = [&] {
      DiscardOnTerminatingSignals();
      PlacedFile a, b;
      if (!CreatePlacedFile(Path("page").c_str(), a) || !CreatePlacedFile(Path("new page").c_str(), b)) _exit(2);
      Write(a, "half");
      raise(signal_number);
      _exit(3);
    };
    EXPECT_EXIT(stopped(), testing::KilledBySignal(signal_number), "") << strsignal(signal_number);
    EXPECT_EQ(Entries(), "page ") << strsignal(signal_number);
  }
  auto limited = [&] {
    DiscardOnTerminatingSignals();
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    PlacedFile file;
    if (!CreatePlacedFile(Path("page").c_str(), file)) _exit(2);
    std::string page(4096, 'p');
    bool failed = write(file.Fd, page.data(), page.size()) < 0 || write(file.Fd, page.data(), page.size()) < 0;
    if (!failed || errno != EFBIG) _exit(4);
    close(file.Fd);
    DiscardFile(file);
    _exit(Contents("page") == "the old page" ? 3 : 5);
  };
  EXPECT_EXIT(limited(), testing::ExitedWithCode(3), "");
  EXPECT_EQ(Entries(), "page ");
  EXPECT_EQ(Contents("page"), "the old page");
}

}  // namespace
}  // namespace viereck::platform
