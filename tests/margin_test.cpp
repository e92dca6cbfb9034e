// The bytes of a run hold on every real type of at least 64 bits only by margin: the
// x87's 80-bit reals and binary128 give values a few units of 1e-19 apart, and a
// printed or truncated number would change only if a value came that close to the
// place where its text or its integer changes. This guard fails when any of them lies
// within 1e-15 relatively of that place, so that a change of formula that makes the
// bytes depend on the type's width shows here first, on x86 too.
#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/frame.h"
#include "plot/real48.h"
#include "study/figure.h"
#include "study/measures.h"
#include "study/measures_internal.h"
#include "support/graph_recorder.h"
#include "support/plot_recorder.h"
#include "support/run_window.h"

namespace viereck {
namespace {

constexpr Real kGuard = 1e-15L;
constexpr Real kDeg = 57.2957795130823208767981548141051703L;  // 180 / pi, as the report has it

struct Printed {
  std::string what;
  Real value;
  int decimals;
};

struct Outcome {
  std::vector<Printed> printed;  // the report's and the caption's numbers
  std::vector<Real> truncated;   // every value cut to a pixel or a plotter unit
};

Outcome* current = nullptr;
void Collect(Real value) { current->truncated.push_back(value); }

// The run's picture with the plotter on, the measures and the caption, in the run's
// order, with the rounding of every operation as `rounding` says.
Outcome Study(int rounding) {
  Outcome run;
  current = &run;
  testing_support::GraphRecorder graph;
  testing_support::PlotRecorder plot;
  const int saved = fegetround();
  fesetround(rounding);
  plot::WatchTrunc(Collect);
  testing_support::SetUpRunWindow(true);
  plot::DrawFrame();
  plot::DrawAxes();
  plot::DrawTicks(plot::ToReal48(0.1L), plot::ToReal48(1.0L), plot::ToReal48(10.0L));
  study::QuadrilateralState() = {};
  study::SetCorners();
  study::ComputeSides();
  study::ComputeAngles();
  study::ComputeBrahmaguptaArea();
  study::ComputeHeights();
  study::DrawQuadrilateral();
  study::ShowCaption();
  plot::WatchTrunc(nullptr);
  fesetround(saved);
  current = nullptr;

  const study::Measures& q = study::Quadrilateral();
  const plot::WorldWindowRect& w = plot::World().WorldWindow;
  run.printed = {
      {"report A.X", q.A.X, 1},
      {"report A.Y", q.A.Y, 1},
      {"report B.X", q.B.X, 1},
      {"report B.Y", q.B.Y, 1},
      {"report C.X", q.C.X, 1},
      {"report C.Y", q.C.Y, 1},
      {"report D.X", q.D.X, 1},
      {"report D.Y", q.D.Y, 1},
      {"report SideA", q.SideA, 1},
      {"report SideB", q.SideB, 1},
      {"report SideC", q.SideC, 1},
      {"report SideD", q.SideD, 1},
      {"report SemiPerimeter", q.SemiPerimeter, 1},
      {"report Alpha", q.Alpha * kDeg, 1},
      {"report Beta", q.Beta * kDeg, 1},
      {"report Gamma", q.Gamma * kDeg, 1},
      {"report Delta", q.Delta * kDeg, 1},
      {"report HeightOnA", q.HeightOnA, 1},
      {"report HeightOnDB", q.HeightOnDB, 1},
      {"report AreaABD", q.AreaABD, 1},
      {"report AreaDBC", q.AreaDBC, 1},
      {"report AreaBrahmagupta", q.AreaBrahmagupta, 1},
      {"report AreaByTriangles", q.AreaByTriangles, 1},
      {"caption A.X", q.A.X, 3},
      {"caption A.Y", q.A.Y, 3},
      {"caption B.X", q.B.X, 3},
      {"caption B.Y", q.B.Y, 3},
      {"caption C.X", q.C.X, 3},
      {"caption C.Y", q.C.Y, 3},
      {"caption XMin", w.XMin, 1},
      {"caption XMax", w.XMax, 1},
      {"caption YMin", w.YMin, 1},
      {"caption YMax", w.YMax, 1},
      {"caption UnitCm", plot::World().UnitCm, 3},
  };
  return run;
}

// Relative distance of a number shown with `decimals` decimals from the nearest value
// where its text changes: the halves between two last digits.
Real PrintMargin(Real value, int decimals) {
  const Real scale = std::pow(10.0L, decimals);
  const Real scaled = std::fabs(value) * scale;
  const Real shown = std::round(scaled);
  const Real boundary = shown + (scaled >= shown ? 0.5L : -0.5L);
  return std::fabs(scaled - boundary) / boundary;
}

// Relative distance of a value cut toward zero from the nearest whole number other than
// 0 (between -1 and 1 it is 0 either way).
Real TruncMargin(Real value) {
  Real best = INFINITY;
  for (Real boundary : {std::floor(value), std::ceil(value)})
    if (boundary != 0) best = std::fmin(best, std::fabs(value - boundary) / std::fabs(boundary));
  return best;
}

TEST(Margin, EveryPrintedAndTruncatedNumberIsClearOfItsBoundary) {
  const Outcome nearest = Study(FE_TONEAREST);
  // A value that lies on a whole number other than 0 is safe only when it is computed
  // exactly (0 times a scale plus a whole offset): then rounding each operation up or
  // down leaves it as it is.
  const Outcome up = Study(FE_UPWARD);
  const Outcome down = Study(FE_DOWNWARD);
  ASSERT_EQ(up.truncated.size(), nearest.truncated.size());
  ASSERT_EQ(down.truncated.size(), nearest.truncated.size());

  // The nearest of each kind, for the log.
  struct Nearest {
    Real margin = INFINITY;
    std::string what;
    void Take(Real m, const std::string& name) {
      if (m < margin) margin = m, what = name;
    }
  } printed, truncated;
  char name[160];
  for (const Printed& p : nearest.printed) {
    const Real margin = PrintMargin(p.value, p.decimals);
    std::snprintf(name, sizeof name, "%s = %.15Lg, %d decimals", p.what.c_str(), p.value, p.decimals);
    EXPECT_GT(margin, kGuard) << name;
    printed.Take(margin, name);
  }
  int exact = 0;
  for (size_t i = 0; i < nearest.truncated.size(); ++i) {
    const Real x = nearest.truncated[i];
    std::snprintf(name, sizeof name, "truncated value %zu = %.15Lg", i, x);
    if (x != 0 && x == std::trunc(x)) {
      EXPECT_TRUE(up.truncated[i] == x && down.truncated[i] == x) << name << ": whole only by rounding";
      ++exact;
      continue;
    }
    const Real margin = TruncMargin(x);
    EXPECT_GT(margin, kGuard) << name;
    truncated.Take(margin, name);
  }
  std::printf("smallest margin %.2Lg (%s)\n", printed.margin, printed.what.c_str());
  std::printf("smallest margin of a truncation %.2Lg (%s); %zu values truncated, %d whole and exact\n",
              truncated.margin, truncated.what.c_str(), nearest.truncated.size(), exact);
}

}  // namespace
}  // namespace viereck
