#include "platform/channel/text_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/environment.h"
#include "support/files.h"

namespace viereck::platform {
namespace {

// A fresh folder per test, removed afterwards.
class TextChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    channel_ = {};
    testing_support::ClearTestEnvironment();
  }
  void TearDown() override {
    DiscardText(channel_);
    testing_support::ClearTestEnvironment();
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  int Open(const std::string& name) {
    AssignText(channel_, name);
    return RewriteText(channel_);
  }
  // One write group of `count` letters.
  int Group(std::size_t count) {
    TextAppend(channel_, std::string(count, 'x'));
    return TextEndGroup(channel_);
  }

  testing_support::TempFolder folder_{"channel"};
  TextChannel channel_{};
};

using testing_support::Contents;

long long FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// AddressSanitizer probes memory by writing to a pipe of its own, so under it the
// kernel's count of write calls says nothing about the channel.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWritesCounted = false;
#else
constexpr bool kWritesCounted = true;
#endif

// Write calls this thread has made so far (kernel's own count, no interposition); 0
// when they cannot be counted.
long long Counted(long long calls) { return kWritesCounted ? calls : 0; }
long long WriteCalls() {
  if (!kWritesCounted) return 0;
  std::ifstream in("/proc/thread-self/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value)
    if (key == "syscw:") return value;
  ADD_FAILURE() << "no syscw in /proc/thread-self/io";
  return -1;
}

TEST(TextTargetTest, NamesChooseTheTarget) {
  struct Case {
    const char* name;
    TextTarget target;
  } cases[] = {
      {"", TextTarget::StandardOutput},   {"COM1", TextTarget::SerialPort},   {"com1", TextTarget::SerialPort},
      {"Lpt1", TextTarget::ParallelPort}, {"LPT1", TextTarget::ParallelPort}, {"Lpt2", TextTarget::File},
      {"Lpt1.dat", TextTarget::File},     {" Lpt1", TextTarget::File},        {"/dev/lp0", TextTarget::File},
      {"plot.plt", TextTarget::File},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetOf(c.name), c.target) << '"' << c.name << '"';
}

TEST(OldPlatformErrorTest, Table) {
  struct Case {
    int errno_value, number;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5}, {EPERM, 5},
               {EROFS, 5},  {EISDIR, 5},  {EBADF, 6},        {ENOSPC, 101}, {EDQUOT, 101}, {EIO, 77}};
  for (const Case& c : cases) EXPECT_EQ(OldPlatformError(c.errno_value, 77), c.number) << c.errno_value;
}

// A name the channel cannot hold whole is refused (3, path not found), never cut: the
// cut name could be an older run's plot. What fits is taken byte for byte.
TEST_F(TextChannelTest, TakesANameWholeOrRefusesIt) {
  const std::string umlaut = "\xc3\xa4";
  struct Case {
    std::size_t letters;  // letters after the folder's path, then the ending
    std::string ending;
    int error;
    bool made;
  } cases[] = {
      {79, "", 0, true}, {80, "", 3, false}, {77, umlaut, 0, true}, {78, umlaut, 3, false}, {200, "", 3, false},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder place{"names"};
    std::size_t folder = place.Path("").size();
    ASSERT_LT(folder, 70u);
    std::string file = std::string(c.letters - folder, 'n') + c.ending;
    EXPECT_EQ(Open(place.Path(file)), c.error) << c.letters;
    DiscardText(channel_);
    EXPECT_EQ(place.Entries(), c.made ? file + " " : "") << c.letters;
  }
  // A character left incomplete at the end is no part of the name.
  testing_support::TempFolder place{"names"};
  EXPECT_EQ(Open(place.Path("lead\xc3")), 0);
  DiscardText(channel_);
  EXPECT_EQ(place.Entries(), "lead ");
}

TEST(WindowsDeviceNameTest, KnowsTheDevicesInEveryFolder) {
  for (const char* name :
       {"CON", "con", "CON.plt", "con.tar.gz", "Aux", "nul", "NUL.txt", "prn.plt", "COM2", "com9.plt", "LPT3",
        "lpt1.plt", "C:\\Users\\x\\con.plt", "dir/aux", "C:nul", "con .plt", "COM\u00b9"})
    EXPECT_TRUE(WindowsDeviceName(name)) << name;
  for (const char* name : {"", "CONS", "console.plt", "com", "COM0", "COM10", "LPT", "lpt10.plt", "con/plot.plt",
                           "nul\\plot.plt", "xcon", "plot.con", "AUX1", "plot.plt"})
    EXPECT_FALSE(WindowsDeviceName(name)) << name;
}

TEST_F(TextChannelTest, FailedOpeningsGiveTheOldNumbers) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  struct Case {
    std::string name;
    int number;
  } cases[] = {
      {Path("missing/plot.plt"), 3},  // no such folder
      {Path("folder"), 5},            // a folder is no file
      {Path("folder/"), 5},
      {"/sys/viereck.plt", 5},  // not even root may create here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.name), c.number) << c.name;
    EXPECT_FALSE(channel_.IsOpen);
  }
}

TEST_F(TextChannelTest, OpeningEmptiesAFile) {
  std::ofstream(Path("old.plt")) << "old contents";
  ASSERT_EQ(Open(Path("old.plt")), 0);
  EXPECT_EQ(FileSize(Path("old.plt")), 0);
  EXPECT_FALSE(channel_.TakesGroups);
}

// 300 characters in groups of 10 reach the file as 128, 128 and, at closing, 44.
TEST_F(TextChannelTest, AFileIsWrittenInBlocksOf128) {
  const std::string path = Path("blocks.plt");
  ASSERT_EQ(Open(path), 0);
  long long before = WriteCalls();
  long long sizes[30];
  long long calls[30];
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(Group(10), 0);
    sizes[i] = FileSize(path);
    calls[i] = WriteCalls() - before;
  }
  for (int i = 0; i < 30; ++i) {
    int written = (i + 1) * 10;
    EXPECT_EQ(sizes[i], written / 128 * 128) << "after " << written;
    EXPECT_EQ(calls[i], Counted(written / 128)) << "after " << written;
  }
  ASSERT_EQ(CloseText(channel_), 0);
  EXPECT_EQ(WriteCalls() - before, Counted(3));
  EXPECT_EQ(FileSize(path), 300);
}

// A port takes each group at its end in one write, whatever the path behind it.
TEST_F(TextChannelTest, APortTakesEachGroupInOneWrite) {
  const std::string path = Path("port.out");
  std::ofstream(path) << "from before";
  testing_support::SetTestEnvironment("VIERECK_LPT1", path);
  ASSERT_EQ(Open("Lpt1"), 0);
  EXPECT_TRUE(channel_.TakesGroups);
  EXPECT_EQ(Contents(path), "from before") << "the device is opened only at the first write";
  long long before = WriteCalls();
  int sizes[] = {2, 4, 17, 11, 84};
  long long total = 0;
  int groups = 0;
  for (int size : sizes) {
    ASSERT_EQ(Group(size), 0);
    total += size;
    ++groups;
    EXPECT_EQ(WriteCalls() - before, Counted(groups));
    EXPECT_EQ(FileSize(path), total);
  }
  ASSERT_EQ(CloseText(channel_), 0);
  EXPECT_EQ(WriteCalls() - before, Counted(groups)) << "nothing is left for the closing";
}

TEST_F(TextChannelTest, TheSerialPortComesFromItsVariable) {
  const std::string path = Path("serial.out");
  std::ofstream{path};
  testing_support::SetTestEnvironment("VIERECK_COM1", path);
  ASSERT_EQ(Open("COM1"), 0);
  TextAppend(channel_, "PU;PA-3,12;");
  ASSERT_EQ(TextEndGroup(channel_), 0);
  ASSERT_EQ(CloseText(channel_), 0);
  EXPECT_EQ(Contents(path), "PU;PA-3,12;");
}

// Opening a port never fails; reaching the device does, at the first group.
TEST_F(TextChannelTest, APortThatIsNotThereFailsAtTheFirstGroup) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {Path("no-such-node"), 152},
      {Path("fifo"), 152},  // nobody reads it
      {"/dev/full", 160},   // the device refuses the characters
  };
  for (const Case& c : cases) {
    testing_support::SetTestEnvironment("VIERECK_LPT1", c.path);
    EXPECT_EQ(Open("Lpt1"), 0) << c.path;
    EXPECT_EQ(Group(5), c.number) << c.path;
    EXPECT_EQ(Group(5), c.number) << "the failure stays: " << c.path;
    DiscardText(channel_);
  }
}

// No file may grow while it stands: a full disk for this process, a write past the
// limit failing (EFBIG) instead of ending the process.
class FullDisk {
 public:
  FullDisk() {
    before_signal_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit none = before_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, before_signal_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit before_{};
  void (*before_signal_)(int) = SIG_DFL;
};

TEST_F(TextChannelTest, AFullDiskShowsWhenTheBlockIsWritten) {
  FullDisk full;
  ASSERT_EQ(Open(Path("full.plt")), 0);
  EXPECT_EQ(Group(100), 0) << "still in the buffer";
  EXPECT_EQ(Group(100), 101) << "the full buffer was written";
  EXPECT_EQ(CloseText(channel_), 101);

  ASSERT_EQ(Open(Path("full.plt")), 0);
  EXPECT_EQ(Group(44), 0);
  EXPECT_EQ(CloseText(channel_), 101) << "the last block, at closing";
}

// A device typed as a file's name is written as the ports are: each group at its end, a
// failure a device's fault.
TEST_F(TextChannelTest, ATypedDeviceTakesEachGroup) {
  ASSERT_EQ(Open("/dev/full"), 0);
  EXPECT_EQ(Group(5), 160) << "the first group, at its end";
  EXPECT_EQ(CloseText(channel_), 160);
}

// After a failure the channel writes nothing more: a reader that comes later gets
// nothing from the channel's later groups.
TEST_F(TextChannelTest, NothingIsWrittenAfterAFailure) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  testing_support::SetTestEnvironment("VIERECK_LPT1", fifo);
  ASSERT_EQ(Open("Lpt1"), 0);
  ASSERT_EQ(Group(5), 152);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Group(5), 152);
  EXPECT_EQ(CloseText(channel_), 152);
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO got characters after the failure";
  close(reader);
}

TEST_F(TextChannelTest, WritingToAClosedChannelIsFileNotOpen) {
  ASSERT_EQ(Open(Path("closed.plt")), 0);
  ASSERT_EQ(CloseText(channel_), 0);
  EXPECT_EQ(Group(3), 103);
  EXPECT_EQ(FileSize(Path("closed.plt")), 0);
}

TEST_F(TextChannelTest, ReopeningFlushesTheOpenChannelFirst) {
  ASSERT_EQ(Open(Path("first.plt")), 0);
  TextAppend(channel_, "0123456789");
  ASSERT_EQ(TextEndGroup(channel_), 0);
  ASSERT_EQ(Open(Path("second.plt")), 0);
  EXPECT_EQ(Contents(Path("first.plt")), "0123456789");
  EXPECT_EQ(FileSize(Path("second.plt")), 0);
}

// Standard output as a pipe takes each group at its end; a pipe whose reader has gone
// is a failed write (the system ignores SIGPIPE), never the death of the process.
TEST_F(TextChannelTest, StandardOutputAsAPipe) {
  signal(SIGPIPE, SIG_IGN);  // as InstallFaultTraps does for the system
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  dup2(pipe_ends[1], STDOUT_FILENO);
  close(pipe_ends[1]);

  int opened = Open("");
  bool takes_groups = channel_.TakesGroups;
  TextAppend(channel_, "SP0;");
  int first = TextEndGroup(channel_);
  char got[8] = {};
  ssize_t n = read(pipe_ends[0], got, sizeof got);
  close(pipe_ends[0]);
  TextAppend(channel_, "PU");
  int second = TextEndGroup(channel_);
  int closing = CloseText(channel_);

  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(takes_groups);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "SP0;");
  EXPECT_EQ(second, 101);
  EXPECT_EQ(closing, 101);
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1) << "closing must leave standard output open";
}

// A FIFO typed as the name is not waited for: nobody reading it, it is not ready at
// once; with a reader that is slower than the pipe is big, every character arrives.
TEST_F(TextChannelTest, AFifoAsTheNameIsNotWaitedFor) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  EXPECT_EQ(Open(fifo), 152);
  EXPECT_FALSE(channel_.IsOpen);

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_EQ(Open(fifo), 0);
  std::string got;
  std::thread slow([&] {
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    usleep(100000);  // the pipe fills while nobody reads
    char bytes[512];
    ssize_t n;
    while ((n = read(reader, bytes, sizeof bytes)) > 0) got.append(bytes, static_cast<std::size_t>(n));
  });
  int error = 0;
  for (int i = 0; i < 100 && error == 0; ++i) error = Group(128);
  int closing = CloseText(channel_);
  slow.join();
  close(reader);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(closing, 0);
  EXPECT_EQ(got, std::string(12800, 'x'));
}

// A port that is there but cannot be opened fails as a file's opening does.
TEST_F(TextChannelTest, APortThatCannotBeOpenedGivesTheFileNumbers) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {Path("folder"), 5},
      {Path(std::string(300, 'p')), 3},   // longer than a folder entry can be
      {Path(std::string(5000, 'p')), 3},  // longer than any path
      {Path("no-such-node"), 152},
  };
  for (const Case& c : cases) {
    testing_support::SetTestEnvironment("VIERECK_LPT1", c.path);
    EXPECT_EQ(Open("Lpt1"), 0) << c.path.substr(0, 80);
    EXPECT_EQ(Group(5), c.number) << c.path.substr(0, 80);
    DiscardText(channel_);
  }
}

// A name for standard output's own file writes through standard output at its offset:
// nothing there is emptied or overwritten, and closing leaves standard output open.
TEST_F(TextChannelTest, StandardOutputsFileByItsNameIsNotEmptied) {
  const std::string path = Path("console.txt");
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(file, 0);
  dup2(file, STDOUT_FILENO);
  close(file);
  ASSERT_EQ(write(STDOUT_FILENO, "prompt ", 7), 7);

  int opened = Open(path);
  TextAppend(channel_, "SP0;");
  int ended = TextEndGroup(channel_);
  int closing = CloseText(channel_);
  ssize_t after = write(STDOUT_FILENO, " report", 7);

  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(closing, 0);
  EXPECT_EQ(after, 7) << "closing must leave standard output open";
  EXPECT_EQ(Contents(path), "prompt SP0; report");
}

}  // namespace
}  // namespace viereck::platform
