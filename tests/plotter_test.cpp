/*
 * Checks the plotter commands from the single drawing operation up to the bytes in a file and the
 * exit code of a failed write. The first tests put a recorder in place of the output and compare
 * the groups written; the later ones select a real channel, whose name must be assigned before it
 * is opened, and read the file back. Both kinds work on the shared state behind Plotter() and
 * PlotFile(), so a test sets what it depends on before it starts the plotter. One test has hp2xx
 * draw the stream and compares the segments, and the failure cases run in child processes because
 * they end the program.
 */
#include "plot/plotter.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/death.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/plot_recorder.h"

namespace viereck::plot {
namespace {

using Groups = std::vector<std::string>;
using testing_support::PlotRecorder;

// The letter E is a hexadecimal digit and would be read as part of the escape in "\x1bE"; as a
// string of its own, ESC can be joined to it.
const std::string ESC = "\x1b";

using testing_support::Contents;

// A segment drawn by hp2xx, in whole plotter units.
struct Segment {
  // Equality covers the pen and both end points in order, so an expected segment has to be given
  // in the direction in which it is drawn.
  int pen, x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

// The segments hp2xx drew, as its vector output's reader in tests/cli gives them.
std::vector<Segment> DrawnSegments(const std::string& folder) {
  // The script's path is joined in by the preprocessor, as VIERECK_CLI_TESTS is a string literal.
  // The folder needs vectors.hpgl in it before the call; segments.txt is written beside it, five
  // numbers to a segment.
  std::string command =
      "python3 '" VIERECK_CLI_TESTS "/hp2xx_vectors.py' '" + folder + "/vectors.hpgl' >'" + folder + "/segments.txt'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<Segment> segments;
  std::ifstream in(folder + "/segments.txt");
  Segment s{};
  while (in >> s.pen >> s.x1 >> s.y1 >> s.x2 >> s.y2) segments.push_back(s);
  return segments;
}

// Both programs are needed: hp2xx to draw and python3 to read its vector output.
bool HaveHp2xx() { return std::system("command -v hp2xx >/dev/null 2>&1 && command -v python3 >/dev/null") == 0; }

TEST(PlotterTest, EachOperationWritesItsGroups) {
  struct Case {
    const char* what;
    std::function<void()> write;
    Groups groups;
  } cases[] = {
      {"the rectangle of the example",
       [] {
         // From the first corner, x changes before y: (120,80), (10740,80), (10740,7830),
         // (120,7830) and back. The pen is selected again ahead of each side, and a last PU lifts
         // it.
         PlotterRectangle({120, 80, 10740, 7830}, 8);
       },
       {"PU;PA120,80;", "SP8;", "PD;PA10740,80;", "SP8;", "PD;PA10740,7830;", "SP8;", "PD;PA120,7830;", "SP8;",
        "PD;PA120,80;", "PU"}},
      {"a rectangle taken in its corner order, unsorted",
       [] {
         PlotterRectangle({50, 9, -7, -30}, 2);
       },
       {"PU;PA50,9;", "SP2;", "PD;PA-7,9;", "SP2;", "PD;PA-7,-30;", "SP2;", "PD;PA50,-30;", "SP2;", "PD;PA50,9;",
        "PU"}},
      {"a negative move",
       [] {
         PlotterMoveTo({-3, 12});
       },
       {"PU;PA-3,12;"}},
      {"the ends of the 16-bit range",
       [] {
         PlotterMoveTo({-32768, 32767});
       },
       {"PU;PA-32768,32767;"}},
      {"pen 0 at the origin",
       [] {
         PlotterDrawTo({0, 0}, 0);
       },
       {"SP0;", "PD;PA0,0;"}},
      {"pen 15",
       [] {
         PlotterDrawTo({9676, 1164}, 15);
       },
       {"SP15;", "PD;PA9676,1164;"}},
      {"an empty label", [] { PlotterLabel(""); }, {"LB\x03;"}},
      {"a label as stored", [] { PlotterLabel("A^2 = (s-a) \xe4"); }, {"LBA^2 = (s-a) \xe4\x03;"}},
      {"the pens of frame, axes and ticks", [] { PlotterThinPen(), PlotterDefaultPen(); }, {"PW0.1", "PW"}},
      {"the caption's character size", [] { PlotterCharacterSize(); }, {"SI,0.09,0.2"}},
      {"solid lines", [] { PlotterSolidLines(); }, {"WU0", "PW0.15", "UL", "LT"}},
      {"dashed lines", [] { PlotterDashedLines(); }, {"WU0", "PW0", "UL8,2,7,2,7,2,7", "LT8,2.0,1"}},
      {"the reset, whatever PlotterOn is",
       [] {
         // StartPlotter and StopPlotter write nothing while PlotterOn is false; the reset does not
         // depend on it.
         Plotter().PlotterOn = false;
         PlotterReset();
       },
       {ESC + "E", ESC + "%0B"}},
  };
  for (const Case& c : cases) {
    PlotRecorder recorder;
    c.write();
    // Comparing the list of groups also checks where one group ends and the next begins, which the
    // joined stream would not show.
    EXPECT_EQ(recorder.Groups(), c.groups) << c.what;
  }
}

TEST(PlotterTest, StartAndEndForEachOrientation) {
  struct Case {
    uint8_t orientation;
    Groups start;
    int16_t max_x, max_y;
  } cases[] = {
      {0, {ESC + "E", ESC + "%0B", "IN;IP;IW;VS20;SP1", "RO90"}, 10860, 7910},
      {1, {ESC + "E", ESC + "%0B", "IN;IP;IW;VS20;SP1"}, 7910, 10860},
      {2, {ESC + "E", ESC + "%0B", "IN;IP;IW;VS20;SP1"}, 123, 456},  // limits untouched
      {255, {ESC + "E", ESC + "%0B", "IN;IP;IW;VS20;SP1"}, 123, 456},
  };
  for (const Case& c : cases) {
    PlotRecorder recorder;
    // Orientation has to be set before StartPlotter, which derives RO90 and the paper limits from
    // it. The limits 123 and 456 are marks: they survive for orientations 2 and 255, while 0 and 1
    // replace them by 10860 and 7910 in either order.
    Plotter().Orientation = c.orientation;
    Plotter().PaperMaxX = 123;
    Plotter().PaperMaxY = 456;
    StartPlotter();
    EXPECT_EQ(recorder.Groups(), c.start) << int{c.orientation};
    EXPECT_EQ(Plotter().PaperMaxX, c.max_x) << int{c.orientation};
    EXPECT_EQ(Plotter().PaperMaxY, c.max_y) << int{c.orientation};
    // Without this the start groups would still stand before those of StopPlotter in the next
    // comparison.
    recorder.Clear();
    StopPlotter();
    EXPECT_EQ(recorder.Groups(), (Groups{"SP0;", ESC + "E"})) << int{c.orientation};
    EXPECT_FALSE(PlotFile().IsOpen) << "StopPlotter closes the channel";
  }
}

TEST(PlotterTest, WithThePlotterOffNothingIsWritten) {
  PlotRecorder recorder;
  Plotter().PlotterOn = false;
  StartPlotter();
  PlotterSetup();
  StopPlotter();
  EXPECT_TRUE(recorder.Groups().empty());
  // The limits stay 0 because StartPlotter does not set them while the plotter is off.
  EXPECT_EQ(Plotter().PaperMaxX, 0);
  EXPECT_EQ(Plotter().PaperMaxY, 0);
  EXPECT_TRUE(PlotFile().IsOpen) << "the channel stays open until the system ends";
}

// Start, the drawing and the end of one plot: not one line break in the stream.
TEST(PlotterTest, APlotHasNoLineBreak) {
  PlotRecorder recorder;
  StartPlotter();
  PlotGroup("PW0.1");
  PlotterRectangle({0, 0, 10859, 7909}, 8);
  PlotGroup("PW");
  PlotterMoveTo({20, 7770});
  PlotterLabel("Ecken: A(-10.8, -7.5)");
  PlotterDrawTo({-1, -1}, 7);
  StopPlotter();
  std::string stream = recorder.Stream();
  EXPECT_EQ(stream.find_first_of("\r\n"), std::string::npos) << stream;
  // The groups follow each other with nothing between them, so SP1 is directly followed by RO90.
  const std::string start = ESC + "E" + ESC + "%0BIN;IP;IW;VS20;SP1RO90";
  EXPECT_EQ(stream.substr(0, start.size()), start);
  EXPECT_EQ(stream.substr(stream.size() - 6), "SP0;" + ESC + "E");
}

// The real channel, on real files and ports.
class PlotChannelTest : public testing::Test {
 protected:
  // The output state and the test environment outlive a single test, so both are reset on either
  // side of it. TearDown runs before folder_ is destroyed, while the plot files' folder still
  // exists.
  void SetUp() override {
    ResetPlotOutput();
    testing_support::ClearTestEnvironment();
  }
  void TearDown() override {
    ResetPlotOutput();
    testing_support::ClearTestEnvironment();
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  // What kind 2 does with a typed name, without the console.
  void ChooseFile(const std::string& path) {
    // The name comes first: SelectPlotChannel(3) keeps the name it finds in PlotFile() and opens
    // that file.
    platform::AssignText(PlotFile(), path);
    SelectPlotChannel(3);
  }

  testing_support::TempFolder folder_{"plot"};
};

// The start-up opens the parallel port, which is not touched until something is written:
// the run works on a machine without one.
TEST_F(PlotChannelTest, StartUpOpensTheParallelPortWithoutTouchingIt) {
  // Set before PlotOutputInit, so the port leads to a path that does not exist. Opening still
  // succeeds; the same situation with a write ends in runtime error 152 in the last test.
  testing_support::SetTestEnvironment("VIERECK_LPT1", Path("no-such-printer"));
  PlotOutputInit();
  EXPECT_STREQ(PlotFile().Name, "Lpt1");
  EXPECT_TRUE(PlotFile().IsOpen);
  EXPECT_FALSE(Plotter().PlotterOn);
  EXPECT_EQ(Plotter().Orientation, 0);
  SelectPlotChannel(1);
  SelectPlotChannel(0);
  EXPECT_STREQ(PlotFile().Name, "COM1");
  EXPECT_TRUE(PlotFile().IsOpen);
}

TEST_F(PlotChannelTest, AnotherKindReopensThePresentName) {
  const std::string path = Path("plot.plt");
  ChooseFile(path);
  Plotter().PlotterOn = true;
  PlotterMoveTo({1, 2});
  // The group for (1,2) reaches the file at closing and is lost when the same name is opened
  // empty, so the final contents begin with the move to (-3,12).
  SelectPlotChannel(7);  // flushed, closed, emptied anew
  EXPECT_EQ(std::string(PlotFile().Name), path);
  EXPECT_EQ(Contents(path), "");
  PlotterMoveTo({-3, 12});
  StopPlotter();
  EXPECT_EQ(Contents(path),
            "PU;PA-3,12;SP0;\x1b"
            "E");
}

TEST_F(PlotChannelTest, ReopeningFlushesTheChannelStillOpen) {
  ChooseFile(Path("first.plt"));
  PlotterMoveTo({5, 6});
  // The first file's group is just 9 bytes and no StopPlotter follows, so it gets to the disk
  // through this change of file.
  ChooseFile(Path("second.plt"));
  EXPECT_EQ(Contents(Path("first.plt")), "PU;PA5,6;");
}

// A real HP-GL/2 reader draws what the channel wrote: the sheet's outline, a line in
// each of the pens 2 to 8 and a label, all read without an ignored command. hp2xx
// reads HP-GL only, so it gets the stream without the PCL reset and entry.
TEST_F(PlotChannelTest, Hp2xxDrawsTheStream) {
  if (!HaveHp2xx()) GTEST_SKIP() << "hp2xx is not installed";
  const std::string plot = Path("sheet.plt");
  ChooseFile(plot);
  Plotter().PlotterOn = true;
  Plotter().Orientation = 1;
  StartPlotter();
  // PaperMaxX and PaperMaxY are valid only after StartPlotter; for orientation 1 the outline runs
  // to (7910,10860).
  PlotterRectangle({0, 0, Plotter().PaperMaxX, Plotter().PaperMaxY}, 1);
  for (int16_t pen = 2; pen <= 8; ++pen) {
    // Each pen has its own height and a rise of 200 units, so a line with the wrong pen or swapped
    // ends matches no other: pen 3 goes from (1000,3000) to (5000,3200).
    PlotterMoveTo({1000, static_cast<int16_t>(1000 * pen)});
    PlotterDrawTo({5000, static_cast<int16_t>(1000 * pen + 200)}, pen);
  }
  PlotterMoveTo({1000, 9500});
  PlotterLabel("ABCD");
  StopPlotter();

  std::string stream = Contents(plot);
  const std::string start = ESC + "E" + ESC + "%0B", end = ESC + "E";
  ASSERT_EQ(stream.substr(0, start.size()), start);
  ASSERT_EQ(stream.substr(stream.size() - end.size()), end);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // hp2xx reads it.
  std::ofstream(Path("sheet.hpgl"), std::ios::binary)
      << stream.substr(start.size(), stream.size() - start.size() - end.size());
  std::string command =
      "cd '" + folder_.Dir() + "' && hp2xx -t -m hpgl -f vectors.hpgl sheet.hpgl </dev/null >/dev/null 2>messages.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string messages = Contents(Path("messages.txt"));
  EXPECT_NE(messages.find("HPGL command(s) ignored: 0"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Pens used: 1 2 3 4 5 6 7 8"), std::string::npos) << messages;
  // A plotter unit is 0.025 mm: 7910 units are 197.75 mm and 10860 are 271.50 mm.
  EXPECT_NE(messages.find("197.75 x 271.50 mm"), std::string::npos) << "the upright A4 area\n" << messages;

  std::vector<Segment> drawn = DrawnSegments(folder_.Dir());
  std::vector<Segment> expected = {
      {1, 0, 0, 7910, 0}, {1, 7910, 0, 7910, 10860}, {1, 7910, 10860, 0, 10860}, {1, 0, 10860, 0, 0}};
  for (int pen = 2; pen <= 8; ++pen) expected.push_back({pen, 1000, 1000 * pen, 5000, 1000 * pen + 200});
  for (const Segment& e : expected) {
    bool found = false;
    // The order of the segments does not matter and extra ones are allowed, since the label's
    // strokes are in the same list.
    for (const Segment& d : drawn) found = found || d == e;
    EXPECT_TRUE(found) << "pen " << e.pen << " (" << e.x1 << "," << e.y1 << ")-(" << e.x2 << "," << e.y2 << ")";
  }
  // The label's strokes lie just above and right of its point.
  int strokes = 0;
  // The outline and the pen lines begin outside this box, the highest pen line at y = 8000, so
  // they do not add to the count.
  for (const Segment& d : drawn)
    if (d.x1 >= 1000 && d.x1 <= 2000 && d.y1 >= 9400 && d.y1 <= 9800) ++strokes;
  EXPECT_GE(strokes, 8) << "no label drawn at (1000, 9500)";
}

// The console line is exact, the exit code is the number, and the operation is named.
// A full disk for this process (inside a death test's child): no file grows beyond 64
// bytes (room for the runtime error line the test reads back), and a write past that
// fails as on a full disk instead of ending the process.
void FillTheDisk() {
  // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
  // program can report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // The hard limit goes back as getrlimit gave it; the soft limit is what stops the writes.
  limit.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(PlotChannelTest, FailuresStopTheSystem) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> run;
    int code;
    const char* line;
  } cases[] = {
      {"a missing folder",
       [](const std::string& dir) {
         platform::AssignText(PlotFile(), dir + "/none/p.plt");
         SelectPlotChannel(4);
       },
       3, "^Runtime error 003 at SelectPlotChannel\\.\r\n$"},
      {"a folder as name",
       [](const std::string& dir) {
         platform::AssignText(PlotFile(), dir);
         SelectPlotChannel(4);
       },
       5, "^Runtime error 005 at SelectPlotChannel\\.\r\n$"},
      {"a full disk at closing",
       [](const std::string& dir) {
         FillTheDisk();
         platform::AssignText(PlotFile(), dir + "/p.plt");
         SelectPlotChannel(3);
         Plotter().PlotterOn = true;
         StartPlotter();
         // The start takes 27 bytes with RO90, each move 15 and the end 6, together 78. That
         // passes the limit of 64 but leaves the block unfilled, so the error appears when
         // StopPlotter closes the file.
         for (int i = 0; i < 3; ++i) PlotterMoveTo({1000, 1000});  // 78 bytes, less than a block
         StopPlotter();
       },
       101, "^Runtime error 101 at StopPlotter\\.\r\n$"},
      {"a full disk at a full block",
       [](const std::string& dir) {
         FillTheDisk();
         platform::AssignText(PlotFile(), dir + "/p.plt");
         SelectPlotChannel(3);
         // Twenty moves make 300 bytes, enough to fill a block inside the loop, so the error names
         // PlotEndGroup and no closing is needed.
         for (int i = 0; i < 20; ++i) PlotterMoveTo({1000, 1000});
       },
       101, "^Runtime error 101 at PlotEndGroup\\.\r\n$"},
      {"a device typed as the name, at its first group",
       [](const std::string&) {
         // Writes to /dev/full fail for lack of space. A device does not wait for a full block:
         // the first group of 15 bytes already fails, with 160 where a file gives 101.
         platform::AssignText(PlotFile(), "/dev/full");
         SelectPlotChannel(3);
         PlotterMoveTo({1000, 1000});
       },
       160, "^Runtime error 160 at PlotEndGroup\\.\r\n$"},
      {"a printer that is not there",
       [](const std::string& dir) {
         testing_support::SetTestEnvironment("VIERECK_LPT1", (dir + "/lp0"));
         SelectPlotChannel(1);
         PlotterReset();
       },
       152, "^Runtime error 152 at PlotEndGroup\\.\r\n$"},
  };
  for (const Case& c : cases) {
    // EXPECT_EXIT runs the statement in a child process, so the size limit, the ignored signal and
    // the changed environment do not reach the next case. It matches the pattern against stderr,
    // hence the redirection of stdout.
    EXPECT_EXIT(
        {
          testing_support::StdoutToStderr();
          c.run(folder_.Dir());
        },
        testing::ExitedWithCode(c.code), c.line)
        << c.what;
  }
}

}  // namespace
}  // namespace viereck::plot
