/*
 * Feeds plot streams to ReadPlotStream and checks the result as text: DescribeOp and
 * DescribeMessage turn operations, warnings and errors into lines that are compared whole, so
 * wording, number format and byte offsets are all pinned down. Two tables drive parameterized
 * tests, one of streams that must be read and one of streams that must fail. Two further tests
 * read a stream of 3 MiB whose passed bytes are overwritten during the read, and the golden plot.
 * Offsets in the expected messages count from the first byte of the whole stream, the entry
 * sequence included.
 */
#include "viereck-plot/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace viereck::plot {
namespace {

// The literal is split because E is a hex digit: written together, the escape would swallow it and
// be too large for a char. The sequence is six bytes long, so the first command after it stands at
// byte 6 and one after a leading "IN;" at byte 9. A change of length here shifts the expected
// offsets in both tables.
const std::string kEnter =
    "\x1b"
    "E\x1b%0B";
// Split for the same reason. It also ends the page: drawing after it is left out with a warning,
// and a stream that entered by an escape sequence but lacks it counts as cut short.
const std::string kReset =
    "\x1b"
    "E";

// Comparing the lines as a vector checks the number and order of the operations as well as their
// content.
std::vector<std::string> Described(const StreamReading& r) {
  std::vector<std::string> lines;
  for (const StreamOp& op : r.Ops) lines.push_back(DescribeOp(r, op));
  return lines;
}

std::vector<std::string> Warnings(const StreamReading& r) {
  std::vector<std::string> lines;
  for (const StreamMessage& m : r.Warnings) lines.push_back(DescribeMessage(m));
  return lines;
}

// Both lists are complete and in stream order: one operation or warning too many fails the case
// just as a missing one does.
struct Case {
  const char* name;
  std::string stream;
  std::vector<std::string> ops;
  std::vector<std::string> warnings;
};

// GoogleTest finds this through the type's namespace, so it must stay beside Case; a failure then
// shows the name instead of the object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReaderCases : public testing::TestWithParam<Case> {};

TEST_P(ReaderCases, GiveTheirOperations) {
  const Case& c = GetParam();
  const StreamReading r = ReadPlotStream(c.stream);
  ASSERT_FALSE(r.Failed) << DescribeMessage(r.Error);
  EXPECT_EQ(Described(r), c.ops);
  EXPECT_EQ(Warnings(r), c.warnings);
}

// Where expected numbers come from, at 40 plotter units to the millimetre: UL8,2,7,2,7,2,7 adds up
// to 27 parts, which LT8,2.0,1 spreads over 2 mm, so a dash is 2/27*2 = 0.148148 and a gap 7/27*2
// = 0.518519. A line break in characters 0.2 cm high goes down 160 units, from 7770 to 7610.
// Characters 0.285 cm wide advance 171 units, so the label at -700 loses "ab" and starts at
// -700+342 = -358.
INSTANTIATE_TEST_SUITE_P(
    SmallStreams, ReaderCases,
    testing::Values(
        // The plot channel's rectangle: commands run into one another without ";".
        Case{"rectangle",
             kEnter + "IN;IP;IW;VS20;SP1RO90PW0.1PU;PA120,80;SP8;PD;PA10740,80;SP8;PD;PA10740,7830;PUPW" + kReset,
             {"line pen 8 width 0.1 solid ro90 120,80 10740,80 10740,7830"},
             {}},
        Case{"dashed line type 8 and back",
             kEnter + "IN;WU0PW0UL8,2,7,2,7,2,7LT8,2.0,1PU;PA10,20;SP2;PD;PA30,40;WU0PW0.15ULLTPD;PA50,60;" + kReset,
             {"line pen 2 width 0 dash 0.148148,0.518519,0.148148,0.518519,0.148148,0.518519 ro0 10,20 30,40",
              "line pen 2 width 0.15 solid ro0 30,40 50,60"},
             {}},
        Case{"labels with SI, an empty one, and a line break",
             kEnter + "IN;SP15;PU;PA1284,200;LB A\x03;SI,0.09,0.2PU;PA20,7770;LB\x03;LBab\r\ncd\x03;" + kReset,
             {"label pen 15 size 0.285,0.375 ro0 1284,200 \" A\"", "label pen 15 size 0.09,0.2 ro0 20,7770 \"\"",
              "label pen 15 size 0.09,0.2 ro0 20,7770 \"ab\"", "label pen 15 size 0.09,0.2 ro0 20,7610 \"cd\""},
             {}},
        // -3,4 lies left of the drawing area: the line leaves it and comes back.
        Case{"several pairs, signs, blanks and lower case",
             kEnter + "in;sp3;pd 1,2 -3,+4,5.5,.5;pu;" + kReset,
             {"line pen 3 width 0.35 solid ro0 0,0 1,2 0,2.5", "line pen 3 width 0.35 solid ro0 0,2.76471 5.5,0.5"},
             {}},
        // A printer draws what lies on the sheet: a line to a point 25 km away ends at
        // the area's edge, one wholly outside and a label far off are not drawn at all,
        // and a long label keeps the characters that can reach the area.
        Case{"far coordinates are clipped to the drawing area",
             kEnter +
                 "IN;RO90;PU3000,3000;PD1000000000,3000;PU-5000000,100;PD-4000000,200;PU70000000,100;LBfar\x03;"
                 "PU10800,100;LBabcdefghijklmnopqrstuvwxyz\x03;PU-700,200;LBabcdefghijklmnopqrstuvwxyz\x03;" +
                 kReset,
             {"line pen 1 width 0.35 solid ro90 3000,3000 10861,3000",
              "label pen 1 size 0.285,0.375 ro90 10800,100 \"abc\"",
              "label pen 1 size 0.285,0.375 ro90 -358,200 \"cdefghijklmnopqrstuvwxyz\""},
             {}},
        // The pattern's phase where the line comes into the area is the phase it had
        // there: 1 mm of a 4 mm pattern lay outside.
        Case{"a dashed line entering the area keeps its pattern's phase",
             kEnter + "IN;LT2,4,1;PU-40,10;PD40,10;" + kReset,
             {"line pen 1 width 0.35 dash 2,2 phase 40 ro0 0,10 40,10"},
             {}},
        // Commands the page cannot show are warnings: the page is drawn without them.
        Case{"a pattern finer than the pen, a pattern of length 0, characters or a pen larger than the sheet",
             kEnter + "IN;LT1,0.002,1;PD1,1;IP5,5,5,5;LT2;PD2,2;SI1000,1000;LBx\x03;PW1000;" + kReset,
             {"line pen 1 width 0.35 solid ro0 0,0 1,1 2,2", "label pen 1 size 0.285,0.375 ro0 2,2 \"x\""},
             {"byte 21: a line type of 0.002 mm, finer than the pen can show, is drawn solid",
              "byte 37: LT with a pattern of length 0 (P1 and P2 at one point) ignored",
              "byte 47: SI with characters larger than the sheet ignored",
              "byte 64: PW with a pen wider than the sheet ignored"}},
        Case{"pen widths per pen",
             kEnter + "IN;PW0.5,2;SP2;PD;PA1,1;SP3;PD;PA2,2;" + kReset,
             {"line pen 2 width 0.5 solid ro0 0,0 1,1", "line pen 3 width 0.35 solid ro0 1,1 2,2"},
             {}},
        Case{"a stream of HP-GL/2 alone", "IN;SP1;PD;PA5,5;", {"line pen 1 width 0.35 solid ro0 0,0 5,5"}, {}},
        Case{"unknown commands are passed over with their parameters",
             kEnter + "IN;ZZ1,2;CO\"PD;PA9,9\";SP1;PD;PA5,5;QQ" + kReset,
             {"line pen 1 width 0.35 solid ro0 0,0 5,5"},
             {"byte 9: unknown command ZZ ignored", "byte 15: unknown command CO ignored",
              "byte 41: unknown command QQ ignored"}},
        Case{"PCL around: other escapes and text are passed over; only the first page is drawn",
             "\x1b"
             "E\x1b&l1O\x1b*c100a200b0P\x1b%1BIN;PD;PA1,1;\x1b%0Atext\x1b%0BPA2,2;" +
                 kReset + "\x1b%0BIN;PD;PA3,3;" + kReset,
             {"line pen 1 width 0.35 solid ro0 0,0 1,1 2,2"},
             {"byte 40: text outside the HP-GL/2 part ignored",
              "byte 66: drawing after the page was printed (ESC E) left out: one page only"}},
        Case{"parameters that make no sense are ignored with a warning",
             kEnter + "IN;RO45;SP-1;UL9,1,1;LT3,-1;PD;PA1;" + kReset,
             {},
             {"byte 9: RO45 ignored: RO turns by 0, 90, 180 or 270 degrees",
              "byte 14: SP-1 ignored: a pen number is 0 or above",
              "byte 19: UL9,1,1 ignored: user line types are 1 to 8",
              "byte 27: LT3,-1 ignored: a pattern length is above 0",
              "byte 39: PA with an odd number of coordinates: the last one ignored"}},
        Case{
            "the warning names the values it leaves out, and why",
            kEnter + "IN;PW-5;LT99;SI-1,-1;PW0.5,-2;SP1,2;LT1,4,2;" + kReset,
            {},
            {"byte 9: PW-5 ignored: a pen width is 0 or above", "byte 14: LT99 ignored: line types are -8 to 8",
             "byte 19: SI-1,-1 ignored: a negative size mirrors the characters, which the page does not draw",
             "byte 27: PW0.5,-2 ignored: a pen number is 0 or above", "byte 36: SP1,2 ignored: SP takes one pen number",
             "byte 42: LT1,4,2 ignored: the mode is 0 (relative) or 1 (millimetres)"}}),
    [](const testing::TestParamInfo<Case>& info) {
      // Test names may hold letters, digits and underscores and must be distinct, so two cases
      // have to differ in more than punctuation: "a stream of HP-GL/2 alone" becomes
      // a_stream_of_HP_GL_2_alone.
      std::string name;
      // Without the cast a negative char would make isalnum undefined.
      for (const char* p = info.param.name; *p; ++p) name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
      return name;
    });

// The error is the full message with its offset, not a fragment to search for.
struct BadCase {
  std::string stream;
  std::string error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.error; }

class BadStreams : public testing::TestWithParam<BadCase> {};

TEST_P(BadStreams, StopWithTheOffset) {
  const StreamReading r = ReadPlotStream(GetParam().stream);
  ASSERT_TRUE(r.Failed);
  EXPECT_EQ(DescribeMessage(r.Error), GetParam().error);
}

// The offset depends on the fault: a missing reset is reported at the stream's end (6 + 8 = 14 for
// "IN;PA1,2"), an unterminated label where its command begins (9), and a bad number where that
// number starts, so "2#" in PA1,2# gives 10. No name generator is passed, so these tests are named
// by position and an inserted case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadStreams,
    testing::Values(
        BadCase{"", "byte 0: no HP-GL/2 part: the stream holds no entry ESC %0B or ESC %1B"},
        BadCase{"\x1b"
                "E",
                "byte 2: no HP-GL/2 part: the stream holds no entry ESC %0B or ESC %1B"},
        BadCase{kEnter + "IN;PA1,2",
                "byte 14: the stream is cut short: it ends within the HP-GL/2 part, without the closing reset ESC E"},
        BadCase{kEnter + "IN;LBtext",
                "byte 9: the stream is cut short: the label that begins here has no terminator ETX"},
        BadCase{kEnter + "IN;\x1b", "byte 9: the stream is cut short within an escape sequence"},
        BadCase{kEnter + "PA1..2;" + kReset, "byte 8: a number of PA that does not parse: \"1..2\""},
        BadCase{kEnter + "PA-;" + kReset, "byte 8: a number of PA that does not parse: \"-\""},
        BadCase{kEnter + "PA1,2#;" + kReset, "byte 10: a number of PA that does not parse: \"2#\""},
        BadCase{kEnter + "SP1x;" + kReset, "byte 9: a number of SP that does not parse: 'x'"},
        BadCase{kEnter + "PA2000000000,0;" + kReset, "byte 8: a number of PA out of range: 2000000000"},
        BadCase{kEnter + "P1;" + kReset, "byte 6: 'P' begins no two-letter command and no number"},
        BadCase{kEnter + "1;" + kReset, "byte 6: '1' where a command should begin"},
        BadCase{kEnter + "CO\"open" + kReset, "byte 8: the stream is cut short within a quoted text"}));

// The reader names offsets it will not read before again, and means it: bytes before
// them, overwritten as they are named (viereck-plot gives their pages back), change
// nothing of what it reads.
TEST(StreamReader, DoesNotLookBackBeforeWhatItPassed) {
  std::string stream = kEnter + "IN;SP1;";
  // The stream must be long enough for the reader to name offsets at least twice, which is checked
  // below.
  for (int i = 0; stream.size() < (size_t{3} << 20); ++i) {
    // The numbers vary in length, so commands fall at changing offsets. The last coordinate has no
    // digit before its point: i = 1 gives PU1,1;PD;PA7,.1;
    stream += "PU" + std::to_string(i % 7000) + "," + std::to_string(i % 9000) + ";PD;PA" +
              std::to_string((i * 7) % 7000) + ",." + std::to_string(i % 97) + ";";
    // Adds label text and warnings to the lines, so that these too are compared after the
    // overwriting.
    if (i % 1000 == 0) stream += "LBlabel " + std::to_string(i) + "\x03;ZZ1,2;";
  }
  stream += kReset;
  const StreamReading plain = ReadPlotStream(stream);
  // A copy to overwrite; the first reading used the untouched stream.
  std::string bytes = stream;
  std::vector<size_t> passed;
  const StreamReading overwritten = ReadPlotStream(bytes, [&](size_t offset) {
    passed.push_back(offset);
    // Bytes before the offset are spent, the byte at the offset is not. Filling in place keeps the
    // length and the storage, which the running read depends on. ESC is a telling filler: read
    // again, it would begin an escape sequence instead of the old command.
    std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\x1b');
  });
  ASSERT_FALSE(plain.Failed) << DescribeMessage(plain.Error);
  // Without these calls nothing would have been overwritten and the comparisons below would prove
  // nothing.
  EXPECT_GE(passed.size(), 2u);
  EXPECT_FALSE(overwritten.Failed) << DescribeMessage(overwritten.Error);
  // The descriptions are made after the overwriting, so label text still pointing into passed
  // bytes would show as a difference here.
  EXPECT_EQ(Described(overwritten), Described(plain));
  EXPECT_EQ(Warnings(overwritten), Warnings(plain));
  EXPECT_EQ(overwritten.WarningCount, plain.WarningCount);
}

// The program's own plot, as the golden stream holds it.
TEST(StreamReader, ReadsTheWholeRun) {
  // Binary mode keeps the control bytes unchanged. If the file cannot be opened, the string stays
  // empty and the test stops at the Failed check with "byte 0: no HP-GL/2 part".
  std::ifstream in(std::string(VIERECK_GOLDEN_DIR) + "/run.hpgl", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const StreamReading r = ReadPlotStream(bytes.str());
  ASSERT_FALSE(r.Failed) << DescribeMessage(r.Error);
  EXPECT_EQ(r.WarningCount, 0u);
  EXPECT_EQ(r.PageRotation, 90);
  const std::vector<std::string> ops = Described(r);
  // Frame 1, axes 2, ticks 55, sides 1, labels 4, diagonal 1, caption 6: the frame and
  // the sides are one line each, corner to corner.
  ASSERT_EQ(ops.size(), 70u);
  // The counts above give the indices used from here on: frame 0, axes 1 and 2, ticks 3 to 57,
  // sides 58, labels 59 to 62, diagonal 63, captions 64 to 69. An added operation shifts those
  // after it.
  EXPECT_EQ(ops[0], "line pen 8 width 0.1 solid ro90 0,0 10859,0 10859,7909 0,7909 0,0");
  EXPECT_EQ(ops[1], "line pen 8 width 0.1 solid ro90 0,3212 10859,3212");
  // Four sides in one line: the first corner is repeated at the end to close the figure.
  EXPECT_EQ(ops[58], "line pen 15 width 0.15 solid ro90 1284,200 9676,1164 8150,4376 923,4978 1284,200");
  EXPECT_EQ(ops[59], "label pen 15 size 0.285,0.375 ro90 1284,200 \" A\"");
  // Joins the second and fourth corners of the sides above, with the same 2 mm pattern of 27 parts
  // as in the table.
  EXPECT_EQ(ops[63],
            "line pen 2 width 0 dash 0.148148,0.518519,0.148148,0.518519,0.148148,0.518519 ro90 "
            "9676,1164 923,4978");
  EXPECT_EQ(ops[66], "label pen 2 size 0.09,0.2 ro90 20,7490 \"ges: Flaeche des Vierecks nach Brahmagupta: \"");
}

}  // namespace
}  // namespace viereck::plot
