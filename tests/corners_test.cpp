#include "study/corners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/number_text.h"
#include "plot/plotter.h"
#include "plot/world.h"
#include "plot/world_internal.h"
#include "study/measures.h"
#include "study/measures_internal.h"
#include "study/window_fit.h"

// Where the real program runs (natively), the table runs it too.
#ifdef VIERECK_PROGRAM
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"
#endif

namespace viereck::study {
namespace {

using geometry::Point;

bool Read(const std::string& list, Corners& c) {
  CornersRefusal why{};
  return ReadCorners(list, c, why);
}

std::string Refusal(const std::string& list) {
  CornersRefusal why{};
  Corners c{};
  if (ReadCorners(list, c, why) && CheckCorners(c, why)) return "";
  return std::string(why.View());
}

// Each text is the nearest Real to its decimal, as the compiler reads the same constant.
TEST(CornersText, TheNearestRealAsAConstant) {
  Corners c{};
  ASSERT_TRUE(Read("-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4", c));
  EXPECT_EQ(c.A.X, kFixedCorners.A.X);
  EXPECT_EQ(c.A.Y, kFixedCorners.A.Y);
  EXPECT_EQ(c.B.X, kFixedCorners.B.X);
  EXPECT_EQ(c.B.Y, kFixedCorners.B.Y);
  EXPECT_EQ(c.C.X, kFixedCorners.C.X);
  EXPECT_EQ(c.C.Y, kFixedCorners.C.Y);
  EXPECT_EQ(c.D.X, kFixedCorners.D.X);
  EXPECT_EQ(c.D.Y, kFixedCorners.D.Y);

  struct Row {
    const char* text;
    Real value;
  } rows[] = {
      {"0.1", 0.1L},
      {"999.99", 999.99L},
      {"-0.01", -0.01L},
      {".5", 0.5L},
      {"5.", 5.0L},
      {"+3.25", 3.25L},
      {"1000", 1000.0L},
      {"-1000.000000", -1000.0L},
      {"0.3333333333", 0.3333333333L},
      {"123.45678901", 123.45678901L},
      {"40.5", 40.5L},
      {"30.25", 30.25L},
  };
  for (const Row& row : rows) {
    std::string list = std::string(row.text) + ",0,1,0,1,1,0,1";
    ASSERT_TRUE(Read(list, c)) << row.text;
    EXPECT_EQ(c.A.X, row.value) << row.text;
  }
  // -0 stays -0, as the formatter has always printed it.
  ASSERT_TRUE(Read("-0,-0.0,1,0,1,1,0,1", c));
  EXPECT_TRUE(std::signbit(c.A.X));
  EXPECT_TRUE(std::signbit(c.A.Y));
}

TEST(CornersText, NearestRealOfDigitsAndExponent) {
  EXPECT_EQ(NearestReal(-108, -1), -10.8L);
  EXPECT_EQ(NearestReal(2, -3), 0.002L);
  EXPECT_EQ(NearestReal(5, 2), 500.0L);
  EXPECT_EQ(NearestReal(12345678901, -11), 0.12345678901L);
}

// Near the tolerance: a corner 0.0011 off the line through its neighbours is a corner,
// one 0.0009 off is not; so for two corners 0.0011 and 0.0009 apart.
TEST(CornersCheck, TheToleranceOfOneLine) {
  EXPECT_EQ(Refusal("0,0,5,0.0011,10,0,5,5"), "");
  EXPECT_EQ(Refusal("0,0,5,0.0009,10,0,5,5"), "--corners: corners A, B and C lie on one line");
  EXPECT_EQ(Refusal("0,0,5,-0.0009,10,0,5,5"), "--corners: corners A, B and C lie on one line");
  EXPECT_EQ(Refusal("0,0,10,0,10,10,0.0011,10.0011"), "");
  EXPECT_EQ(Refusal("0,0,10,0,10,10,10.0006,10.0006"), "--corners: corners C and D are the same point");
  // A reflex corner is a corner.
  EXPECT_EQ(Refusal("2,0,10.1,-5.1,6.3,2.9,-11.7,4.4"), "");
  EXPECT_EQ(Refusal("-10.8,-7.5,10.1,-5.1,-2,-1,-11.7,4.4"), "");
  EXPECT_EQ(Refusal("0,0,10,0,3,3,0,10"), "");
  // A spike: D beyond A on the line CA.
  EXPECT_EQ(Refusal("0,0,10,0,10,10,-5,-5"), "--corners: corners C, D and A lie on one line");
}

// --- An independent computation of the measures -------------------------------------

struct Expected {
  Real SideA, SideB, SideC, SideD, S, Alpha, Beta, Gamma, Delta, HeightOnA, HeightOnDB, AreaABD, AreaDBC, Area;
};

Real Cross(Point o, Point p, Point q) { return (p.X - o.X) * (q.Y - o.Y) - (p.Y - o.Y) * (q.X - o.X); }
Real Interior(Point at, Point next, Point previous) {
  Real turn = std::atan2(Cross(at, next, previous),
                         (next.X - at.X) * (previous.X - at.X) + (next.Y - at.Y) * (previous.Y - at.Y));
  return turn > 0 ? turn : turn + 2 * geometry::Pi;
}

// Sides by hypot, angles by atan2, heights and triangles by cross products, the area by
// the shoelace: none of it the measures' own code.
Expected Independent(const Corners& c) {
  Expected e{};
  e.SideA = std::hypot(c.B.X - c.A.X, c.B.Y - c.A.Y);
  e.SideB = std::hypot(c.C.X - c.B.X, c.C.Y - c.B.Y);
  e.SideC = std::hypot(c.D.X - c.C.X, c.D.Y - c.C.Y);
  e.SideD = std::hypot(c.A.X - c.D.X, c.A.Y - c.D.Y);
  e.S = (e.SideA + e.SideB + e.SideC + e.SideD) / 2;
  e.Alpha = Interior(c.A, c.B, c.D);
  e.Beta = Interior(c.B, c.C, c.A);
  e.Gamma = Interior(c.C, c.D, c.B);
  e.Delta = Interior(c.D, c.A, c.C);
  Real db = std::hypot(c.B.X - c.D.X, c.B.Y - c.D.Y);
  e.HeightOnA = std::fabs(Cross(c.A, c.B, c.D)) / e.SideA;
  e.HeightOnDB = std::fabs(Cross(c.D, c.B, c.C)) / db;
  e.AreaABD = Cross(c.A, c.B, c.D) / 2;  // negative where A is reflex
  e.AreaDBC = Cross(c.D, c.B, c.C) / 2;  // negative where C is reflex
  e.Area = (Cross(c.A, c.B, c.C) + Cross(c.A, c.C, c.D)) / 2;
  return e;
}

const Measures& Measured(const Corners& c) {
  QuadrilateralState() = {};
  SetCorners(c);
  ComputeSides();
  ComputeAngles();
  ComputeBrahmaguptaArea();
  ComputeHeights();
  return Quadrilateral();
}

void ExpectSameMeasures(const Corners& c, const std::string& label) {
  const Measures& q = Measured(c);
  Expected e = Independent(c);
  // The 1e-12 under every root lengthens a side of length L by 5e-13 / L and shortens
  // the unit vectors of the heights by 5e-13 (1 + 1 / L^2) of their length.
  Real shortest = std::fmin(std::fmin(e.SideA, e.SideB), std::fmin(e.SideC, e.SideD));
  Real relative = 4e-12L * (1 + 1 / (shortest * shortest)), absolute = 2e-12L / shortest;
  auto near = [&](Real got, Real want, const char* what) {
    EXPECT_NEAR(got, want, std::fabs(want) * relative + absolute) << label << ": " << what;
  };
  near(q.SideA, e.SideA, "a");
  near(q.SideB, e.SideB, "b");
  near(q.SideC, e.SideC, "c");
  near(q.SideD, e.SideD, "d");
  near(q.SemiPerimeter, e.S, "s");
  near(q.Alpha, e.Alpha, "alpha");
  near(q.Beta, e.Beta, "beta");
  near(q.Gamma, e.Gamma, "gamma");
  near(q.Delta, e.Delta, "delta");
  near(q.HeightOnA, e.HeightOnA, "height on a");
  near(q.HeightOnDB, e.HeightOnDB, "height on DB");
  near(q.AreaABD, e.AreaABD, "ABD");
  near(q.AreaDBC, e.AreaDBC, "DBC");
  near(q.AreaByTriangles, e.Area, "by triangles");
  EXPECT_NEAR(q.AreaBrahmagupta, e.Area, 1e-6L * e.Area) << label;
}

#ifdef VIERECK_PROGRAM
// The report's 24 lines, written here from the measures with the number formatter.
std::string ReportOf(const Measures& q) {
  auto f = [](Real v, int w) { return std::string(platform::FormatFixed(v, w, 1).View()); };
  constexpr Real kDeg = 57.2957795130823208767981548141051703L;
  std::string r = "Punkte:\r\n";
  auto corner = [&](const char* n, Point p) { r += std::string(n) + "(" + f(p.X, 5) + " / " + f(p.Y, 5) + ")\r\n"; };
  corner("A", q.A);
  corner("B", q.B);
  corner("C", q.C);
  corner("D", q.D);
  r += "Seiten:\r\nSeite a: " + f(q.SideA, 5) + "\r\nSeite b: " + f(q.SideB, 5) + "\r\nSeite c: " + f(q.SideC, 5) +
       "\r\nSeite d: " + f(q.SideD, 5) + "\r\ns      : " + f(q.SemiPerimeter, 5) + "\r\n\r\nWinkeln:\r\n";
  r += "Alpha  : " + f(q.Alpha * kDeg, 6) + "\r\nBeta   : " + f(q.Beta * kDeg, 6) +
       "\r\nGamma  : " + f(q.Gamma * kDeg, 6) + "\r\nDelta  : " + f(q.Delta * kDeg, 6) + "\r\n\r\n";
  r += "Hoehe auf a  : " + f(q.HeightOnA, 5) + "\r\nHoehe auf DB : " + f(q.HeightOnDB, 5) + "\r\n\r\n";
  r += "Dreieck ABD: " + f(q.AreaABD, 7) + "   Dreieck DBC: " + f(q.AreaDBC, 7) + "\r\n";
  r += "Flaeche nach Brahmagupta : " + f(q.AreaBrahmagupta, 6) +
       "\r\nFlaeche mit Dreiecken    : " + f(q.AreaByTriangles, 6) + "\r\n";
  return r;
}
#endif

// --- The table: convex and one-reflex figures from 0.5 to 900 units across -----------

struct Quad {
  std::string Text;  // as typed after --corners=
  Corners Value;     // the nearest Reals to those decimals
  bool Reflex;
  Real Across;
};

// A coordinate of `hundredths` / 100, written with one or two decimals.
std::string Decimal(long long hundredths, int decimals) {
  long long scaled = decimals == 1 ? hundredths / 10 : hundredths;
  long long whole = std::llabs(scaled) / (decimals == 1 ? 10 : 100),
            part = std::llabs(scaled) % (decimals == 1 ? 10 : 100);
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%0*lld", scaled < 0 ? "-" : "", whole, decimals, part);
  return text;
}

std::vector<Quad> Table() {
  std::vector<Quad> table;
  std::mt19937 random(29);  // the same figures every run
  auto below = [&random](long long n) { return static_cast<long long>(random() % static_cast<unsigned long long>(n)); };
  const double sizes[] = {0.5, 0.8, 1.5, 3, 7, 15, 40, 90, 200, 450, 700, 900};
  for (int i = 0; table.size() < 120; ++i) {
    double across = sizes[i % 12];
    int decimals = 1 + (i / 12) % 2;
    bool reflex = (i / 24) % 2 == 1;
    long long span = std::llround(across * 100), unit = decimals == 1 ? 10 : 1;
    long long room = 100000 - span;  // the figure stays within +-1000
    long long x0 = below(2 * room) - room, y0 = below(2 * room) - room;
    long long p[8];
    // Four corners, one on each side of the box, counter-clockwise; for a reflex figure
    // the last one pulled inside the triangle of the other three.
    p[0] = x0 + below(span), p[1] = y0;
    p[2] = x0 + span, p[3] = y0 + below(span);
    p[4] = x0 + below(span), p[5] = y0 + span;
    p[6] = x0, p[7] = y0 + below(span);
    if (reflex) {
      long long cx = (p[0] + p[2] + p[4]) / 3, cy = (p[1] + p[3] + p[5]) / 3;
      p[6] = (p[6] + 3 * cx) / 4;
      p[7] = (p[7] + 3 * cy) / 4;
    }
    for (long long& v : p) v = v / unit * unit;
    // Turn the order so that the reflex corner is A, B, C or D in turn.
    int shift = (i / 3) % 4;
    Quad q;
    q.Reflex = reflex;
    q.Across = across;
    Point* corners[] = {&q.Value.A, &q.Value.B, &q.Value.C, &q.Value.D};
    for (int k = 0; k < 4; ++k) {
      int from = (k + shift) % 4;
      for (int axis = 0; axis < 2; ++axis) {
        long long v = p[2 * from + axis];
        if (!q.Text.empty()) q.Text += ",";
        q.Text += Decimal(v, decimals);
        (axis == 0 ? corners[k]->X : corners[k]->Y) = static_cast<Real>(v) / 100;
      }
    }
    CornersRefusal why{};
    if (!CheckCorners(q.Value, why)) continue;  // a corner fell onto a line
    const Measures& m = Measured(q.Value);
    bool has_reflex =
        m.Alpha > geometry::Pi || m.Beta > geometry::Pi || m.Gamma > geometry::Pi || m.Delta > geometry::Pi;
    if (has_reflex != reflex) continue;
    table.push_back(q);
  }
  return table;
}

TEST(CornersTable, TheMeasuresAreTheIndependentOnes) {
  std::vector<Quad> table = Table();
  int reflex_at[4] = {};
  for (const Quad& q : table) {
    Corners read{};
    ASSERT_TRUE(Read(q.Text, read)) << q.Text;
    EXPECT_EQ(read.A.X, q.Value.A.X) << q.Text;
    EXPECT_EQ(read.D.Y, q.Value.D.Y) << q.Text;
    ExpectSameMeasures(q.Value, q.Text);
    const Measures& m = Measured(q.Value);
    reflex_at[0] += m.Alpha > geometry::Pi;
    reflex_at[1] += m.Beta > geometry::Pi;
    reflex_at[2] += m.Gamma > geometry::Pi;
    reflex_at[3] += m.Delta > geometry::Pi;
  }
  for (int corner = 0; corner < 4; ++corner)
    EXPECT_GT(reflex_at[corner], 0) << "no reflex corner at "
                                    << "ABCD"[corner];
}

// --- The real program ----------------------------------------------------------------

#ifdef VIERECK_PROGRAM
struct ProgramRun {
  int Status;
  std::string Out, Err, Trace;
};

ProgramRun RunProgram(const std::vector<std::string>& args, testing_support::TempFolder& folder) {
  std::string trace = folder.Path("run.trace"), out = folder.Path("out"), err = folder.Path("err");
  std::remove(trace.c_str());
  std::vector<std::string> env_text = {"VIERECK_GRAPHICS=trace:" + trace, "PATH=/usr/bin:/bin"};
  std::vector<char*> argv = {const_cast<char*>(VIERECK_PROGRAM)}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProgramRun run{-1, "", "", ""};
  if (posix_spawn(&pid, VIERECK_PROGRAM, &files, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&files);
  run.Out = testing_support::Contents(out);
  run.Err = testing_support::Contents(err);
  run.Trace = testing_support::Contents(trace);
  return run;
}

// The frame, the caption's last row and the labels' places, from a trace.
struct Layout {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  int CaptionBottom = -1;
  std::vector<std::pair<int, int>> Labels;
};

Layout LayoutOf(const std::string& trace) {
  Layout l;
  std::istringstream lines(trace);
  std::string line;
  int frame_step = 0;
  while (std::getline(lines, line)) {
    int x = 0, y = 0;
    if (frame_step < 5 && (std::sscanf(line.c_str(), "MoveTo %d %d", &x, &y) == 2 ||
                           std::sscanf(line.c_str(), "LineTo %d %d", &x, &y) == 2)) {
      // The frame's corners come first: MoveTo and four LineTo.
      if (frame_step == 0) l.Left = l.Right = x, l.Top = l.Bottom = y;
      l.Left = std::min(l.Left, x), l.Right = std::max(l.Right, x);
      l.Top = std::min(l.Top, y), l.Bottom = std::max(l.Bottom, y);
      ++frame_step;
    } else if (int at = 0; std::sscanf(line.c_str(), "OutTextXY %d %d %n", &x, &y, &at) == 2 && at > 0 &&
                           line.size() == static_cast<std::size_t>(at) + 4 && line.compare(at, 2, "\" ") == 0 &&
                           std::strchr("ABCD", line[at + 2]) != nullptr && line[at + 3] == '"') {
      l.Labels.push_back({x, y});
    } else if (std::sscanf(line.c_str(), "OutTextXY 1 %d", &y) == 1) {
      l.CaptionBottom = y + 7;  // a line of text is 8 pixels high
    }
  }
  return l;
}

// A label is two characters of 8 by 8 pixels from its corner's pixel to the right and
// down; all of it lies inside the frame and below the caption.
void ExpectLabelsInside(const Layout& l, const std::string& label) {
  ASSERT_EQ(l.Labels.size(), 4u) << label;
  for (auto [x, y] : l.Labels) {
    EXPECT_GT(x, l.Left) << label;
    EXPECT_LT(x + 15, l.Right) << label;
    EXPECT_GT(y, l.CaptionBottom) << label;
    EXPECT_LT(y + 7, l.Bottom) << label;
  }
}

// The corners' pixels span a third of the frame's width or of its height.
void ExpectAThirdOfTheFrame(const Layout& l, const std::string& label) {
  int left = 640, right = 0, top = 480, bottom = 0;
  for (auto [x, y] : l.Labels)
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_TRUE(3 * (right - left) >= l.Right - l.Left || 3 * (bottom - top) >= l.Bottom - l.Top)
      << label << ": " << right - left << " by " << bottom - top;
}

TEST(CornersRun, TheReportIsTheMeasuresOfTheTable) {
  testing_support::TempFolder folder("corners");
  std::vector<Quad> table = Table();
  ASSERT_GE(table.size(), 100u);
  for (const Quad& q : table) {
    ProgramRun run = RunProgram({"--corners=" + q.Text}, folder);
    ASSERT_EQ(run.Status, 0) << q.Text << "\n" << run.Out << run.Err;
    EXPECT_EQ(run.Err, "") << q.Text;
    EXPECT_EQ(run.Out, ReportOf(Measured(q.Value))) << q.Text;
    Layout l = LayoutOf(run.Trace);
    EXPECT_EQ(l.CaptionBottom, 57) << q.Text;
    ExpectLabelsInside(l, q.Text);
    ExpectAThirdOfTheFrame(l, q.Text);
  }
}

TEST(CornersRun, TheFixedCornersGiveTheGoldenFiles) {
  testing_support::TempFolder folder("corners");
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--corners=-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4"},
                                               {"--corners", "-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4"}}) {
    ProgramRun run = RunProgram(args, folder);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, testing_support::Contents(VIERECK_GOLDEN_DIR "/report.txt"));
    EXPECT_EQ(run.Trace, testing_support::Contents(VIERECK_GOLDEN_DIR "/run.trace"));
  }
}

// A figure half a unit across is drawn large: it fills at least a third of the frame.
TEST(CornersRun, AHalfUnitFigureIsDrawnLarge) {
  testing_support::TempFolder folder("corners");
  for (const char* corners : {"0,0,0.5,0,0.5,0.5,0,0.5", "0.1,0.2,0.6,0.25,0.5,0.6,0.05,0.5",
                              "-999.5,999.5,-999,999.6,-999.1,999.9,-999.4,999.8", "3.3,0,3.8,0.1,3.4,0.2,3.3,0.1"}) {
    ProgramRun run = RunProgram({std::string("--corners=") + corners}, folder);
    ASSERT_EQ(run.Status, 0) << corners;
    Layout l = LayoutOf(run.Trace);
    ExpectLabelsInside(l, corners);
    ExpectAThirdOfTheFrame(l, corners);
  }
}
#endif

// --- The window ----------------------------------------------------------------------

bool SameWindow(const WindowChoice& a, const WindowChoice& b) {
  return a.UnitCm == b.UnitCm && a.XMin == b.XMin && a.YMin == b.YMin && a.TickStep == b.TickStep;
}

Corners Parsed(const char* list) {
  Corners c{};
  EXPECT_TRUE(Read(list, c)) << list;
  return c;
}

TEST(CornersWindow, TheFixedWindowStaysWhereTheFigureFitsAndFillsAThird) {
  EXPECT_TRUE(SameWindow(FitWindow(kFixedCorners), kFixedWindow));
  // 9.1 units wide, a third of 27.05 is 9.02; or 6.6 high, a third of 19.7 is 6.57.
  EXPECT_TRUE(SameWindow(FitWindow(Parsed("0,0,9.1,0,9.1,1,0,1")), kFixedWindow));
  EXPECT_TRUE(SameWindow(FitWindow(Parsed("0,0,1,0,1,6.6,0,6.6")), kFixedWindow));
  // Narrower and lower than that: a larger scale.
  EXPECT_GT(FitWindow(Parsed("0,0,8.9,0,8.9,1,0,1")).UnitCm, 1);
  // Inside the window but into the caption's lines, or past its right edge: refitted.
  EXPECT_FALSE(SameWindow(FitWindow(Parsed("-10,0,5,0,5,10,-10,10")), kFixedWindow));
  EXPECT_FALSE(SameWindow(FitWindow(Parsed("0,0,12.5,0,12.5,5,0,5")), kFixedWindow));
}

TEST(CornersWindow, TheScaleIsOneTwoOrFiveAndTheCornerWholeSteps) {
  struct Row {
    const char* corners;
    Real unit_cm;
  } rows[] = {
      {"0,0,40.5,1.2,35,30.25,-3,20", 0.5L},
      {"0,0,0.5,0,0.5,0.5,0,0.5", 20},
      {"-1000,-1000,1000,-1000,1000,1000,-1000,1000", 0.005L},
      {"0,0,100,0,100,100,0,100", 0.1L},
      {"0,0,0.01,0,0.01,0.01,0,0.01", 1000},
  };
  for (const Row& row : rows) {
    WindowChoice w = FitWindow(Parsed(row.corners));
    EXPECT_EQ(w.UnitCm, row.unit_cm) << row.corners;
    EXPECT_NEAR(w.TickStep * w.UnitCm, 1.0L, 1e-15L) << row.corners;
    Real xsteps = w.XMin / w.TickStep, ysteps = w.YMin / w.TickStep;
    EXPECT_NEAR(xsteps, std::nearbyint(xsteps), 1e-9L) << row.corners;
    EXPECT_NEAR(ysteps, std::nearbyint(ysteps), 1e-9L) << row.corners;
    EXPECT_TRUE(FigureFits(Parsed(row.corners), w.UnitCm, w.XMin, w.YMin)) << row.corners;
  }
}

// Near-degenerate corners that pass the checks: every measure, the window and every
// device point come out without a runtime error (which would end this test's process),
// and both areas agree.
TEST(CornersSweep, NearDegenerateAcceptedCornersRunWithoutARuntimeError) {
  std::mt19937_64 random(2027);
  std::uniform_real_distribution<double> uniform(-1, 1);
  auto u = [&] { return static_cast<Real>(uniform(random)); };
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    Real size = std::pow(10.0L, -3 + (u() + 1) * 1.7L);  // 0.001 to 2500 units
    Real cx = u() * 1000, cy = u() * 1000;
    Point p[4];
    for (Point& c : p)
      c = {std::fmax(-1000.0L, std::fmin(1000.0L, cx + u() * size)),
           std::fmax(-1000.0L, std::fmin(1000.0L, cy + u() * size))};
    // Just beyond the tolerance: a corner off the line of its neighbours, a corner next
    // to another, or the whole figure flattened.
    Real off = kOnOneLine * (1 + std::pow(10.0L, u() * 3 - 3));
    Point &x = p[i % 4], &before = p[(i + 3) % 4], &after = p[(i + 1) % 4];
    Real t = u() * 1.5L, side = u() > 0 ? 1 : -1;
    Real dx = after.X - before.X, dy = after.Y - before.Y, l = std::hypot(dx, dy);
    switch ((i / 4) % 3) {
      case 0: x = {before.X + dx * t - dy / l * off * side, before.Y + dy * t + dx / l * off * side}; break;
      case 1: {
        Real angle = u() * 3.2L;
        x = {after.X + 2 * off * std::cos(angle), after.Y + 2 * off * std::sin(angle)};
        break;
      }
      default: {
        Real flat = std::pow(10.0L, u() * 4 - 4), c = std::cos(i * 0.37L), s = std::sin(i * 0.37L);
        for (Point& q : p) {
          Real along = (q.X - cx) * c + (q.Y - cy) * s, across = (-(q.X - cx) * s + (q.Y - cy) * c) * flat;
          q = {cx + along * c - across * s, cy + along * s + across * c};
        }
      }
    }
    Corners corners{p[0], p[1], p[2], p[3]};
    CornersRefusal why{};
    if (!CheckCorners(corners, why)) {
      std::swap(corners.B, corners.D);
      if (!CheckCorners(corners, why)) continue;
    }
    ++accepted;
    const Measures& q = Measured(corners);
    ASSERT_NEAR(q.AreaBrahmagupta, q.AreaByTriangles, 1e-3L * q.AreaByTriangles);
    WindowChoice w = FitWindow(corners);
    ASSERT_TRUE(FigureFits(corners, w.UnitCm, w.XMin, w.YMin));
    plot::World() = {};
    plot::Plotter().PlotterOn = true;
    plot::Plotter().PaperMaxX = 10860;
    plot::Plotter().PaperMaxY = 7910;
    plot::World().WorldWindow.XMin = w.XMin;
    plot::World().WorldWindow.YMin = w.YMin;
    plot::SetWorldWindow(w.UnitCm);
    plot::SetScreenViewport();
    plot::SetPlotterViewport();
    plot::FitScreenMappingFor(1);
    plot::FitPlotterMapping();
    plot::DevicePoint screen{}, plotter{};
    for (Point c : {corners.A, corners.B, corners.C, corners.D}) plot::WorldToDevice(c, screen, plotter);
  }
  plot::Plotter().PlotterOn = false;
  EXPECT_GT(accepted, 2000);
}

}  // namespace
}  // namespace viereck::study
