#include "platform/graphics/file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/runtime_error.h"
#include "support/files.h"

namespace viereck::platform {
namespace {

class FileSinkTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Contents(const std::string& name) const { return testing_support::Contents(Path(name)); }
  std::string Entries() const { return folder_.Entries(); }

  testing_support::TempFolder folder_{"sink"};
};

// Until the file is placed the old one stands as it was; then the new one replaces it
// with the old one's mode, and nothing else is left in the folder.
TEST_F(FileSinkTest, TheOldFileStandsUntilTheNewOneIsPlaced) {
  Put("picture", "the old picture");
  ASSERT_EQ(chmod(Path("picture").c_str(), 0640), 0);
  DriverFailure why{};
  int fd = CreateDriverFile("png", Path("picture"), why);
  ASSERT_GE(fd, 0) << why.Text;
  ASSERT_TRUE(WriteDriverFile(fd, "new", 3));
  EXPECT_EQ(Contents("picture"), "the old picture");
  EXPECT_NE(Entries(), "picture ") << "the new file is written under a name of its own";
  ASSERT_EQ(close(fd), 0);
  ASSERT_TRUE(PlaceDriverFile());
  EXPECT_EQ(Contents("picture"), "new");
  EXPECT_EQ(Entries(), "picture ");
  struct stat info {};
  ASSERT_EQ(stat(Path("picture").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A new file the same byte for byte as the old one leaves the old one where it is (the
// same file, the same links), with the time of this writing; one byte more replaces it.
TEST_F(FileSinkTest, AnUnchangedFileStaysWithANewTime) {
  Put("picture", "the same picture");
  ASSERT_EQ(link(Path("picture").c_str(), Path("other name").c_str()), 0);
  struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("picture").c_str(), long_ago, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(Path("picture").c_str(), &before), 0);

  DriverFailure why{};
  int fd = CreateDriverFile("png", Path("picture"), why);
  ASSERT_GE(fd, 0) << why.Text;
  ASSERT_TRUE(WriteDriverFile(fd, "the same picture", 16));
  ASSERT_EQ(close(fd), 0);
  ASSERT_TRUE(PlaceDriverFile());
  struct stat after {};
  ASSERT_EQ(stat(Path("picture").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_GT(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(Entries(), "other name picture ");

  fd = CreateDriverFile("png", Path("picture"), why);
  ASSERT_GE(fd, 0) << why.Text;
  ASSERT_TRUE(WriteDriverFile(fd, "the same picture!", 17));
  ASSERT_EQ(close(fd), 0);
  ASSERT_TRUE(PlaceDriverFile());
  EXPECT_EQ(Contents("picture"), "the same picture!");
  EXPECT_EQ(Contents("other name"), "the same picture");
  EXPECT_EQ(Entries(), "other name picture ");
}

// On any way out before the file is placed (a runtime error, a signal), the exit
// hooks remove the unfinished file and the old one stays.
TEST_F(FileSinkTest, AnUnfinishedFileIsRemovedOnTheWayOut) {
  Put("trace", "the old trace");
  EXPECT_EXIT(
      {
        DriverFailure why{};
        int fd = CreateDriverFile("trace", Path("trace"), why);
        if (fd < 0 || !WriteDriverFile(fd, "half", 4)) _exit(2);
        RunError(101, "GraphTrace");
      },
      testing::ExitedWithCode(101), "");
  EXPECT_EQ(Contents("trace"), "the old trace");
  EXPECT_EQ(Entries(), "trace ");
}

// A link goes on naming the new picture; a missing file is made with the usual mode.
TEST_F(FileSinkTest, ALinkKeepsPointingAtThePicture) {
  Put("real", "old");
  ASSERT_EQ(symlink("real", Path("link").c_str()), 0);
  DriverFailure why{};
  int fd = CreateDriverFile("png", Path("link"), why);
  ASSERT_GE(fd, 0) << why.Text;
  ASSERT_TRUE(WriteDriverFile(fd, "new", 3));
  ASSERT_EQ(close(fd), 0);
  ASSERT_TRUE(PlaceDriverFile());
  struct stat info {};
  ASSERT_EQ(lstat(Path("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Contents("real"), "new");

  mode_t mask = umask(022);
  fd = CreateDriverFile("png", Path("fresh"), why);
  ASSERT_GE(fd, 0) << why.Text;
  ASSERT_EQ(close(fd), 0);
  ASSERT_TRUE(PlaceDriverFile());
  umask(mask);
  ASSERT_EQ(stat(Path("fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(Entries(), "fresh link real ");
}

TEST_F(FileSinkTest, NamesThatCannotBeUsedSayWhy) {
  struct Case {
    std::string path, why;
  } cases[] = {
      {"", "png: a file name is needed, as in png:picture"},
      {std::string(4096, 'p'), "png: the file name is too long (4096 characters, at most 4095)"},
      {Path("missing/picture"), "png: cannot create " + Path("missing/picture") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    DriverFailure why{};
    EXPECT_LT(CreateDriverFile("png", c.path, why), 0);
    EXPECT_EQ(std::string(why.Text), c.why);
  }
  EXPECT_EQ(Entries(), "");
}

}  // namespace
}  // namespace viereck::platform
