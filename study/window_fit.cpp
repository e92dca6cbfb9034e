#include "study/window_fit.h"

#include <cmath>

#include "plot/world.h"
#include "study/corners.h"

namespace viereck::study {
namespace {

struct Box {
  Real XMin, YMin, XMax, YMax;
};

Box BoxOf(const Corners& c) {
  return {std::fmin(std::fmin(c.A.X, c.B.X), std::fmin(c.C.X, c.D.X)),
          std::fmin(std::fmin(c.A.Y, c.B.Y), std::fmin(c.C.Y, c.D.Y)),
          std::fmax(std::fmax(c.A.X, c.B.X), std::fmax(c.C.X, c.D.X)),
          std::fmax(std::fmax(c.A.Y, c.B.Y), std::fmax(c.C.Y, c.D.Y))};
}

// A scale m * 10^k and its tick step 1 / (m * 10^k), both as decimals.
struct Scale {
  int Digit, Exponent;
  int StepDigit, StepExponent;
};

Scale ScaleOf(int digit, int exponent) {
  if (digit == 1) return {1, exponent, 1, -exponent};
  return {digit, exponent, 10 / digit, -exponent - 1};  // 1/2 = 5/10, 1/5 = 2/10
}

// The whole number of steps nearest to `centre` within [lo, hi], if there is one.
bool StepsWithin(Real lo, Real hi, Real centre, Real step, long long& steps) {
  Real first = std::ceil(lo / step), last = std::floor(hi / step);
  if (first > last) return false;
  Real nearest = std::nearbyint(centre / step);
  steps = std::llround(std::fmin(std::fmax(nearest, first), last));
  return true;
}

}  // namespace

bool FigureFits(const Corners& corners, Real unit_cm, Real xmin, Real ymin) {
  Box b = BoxOf(corners);
  Real xmax = xmin + plot::WorldWidthFor(unit_cm), ymax = ymin + plot::WorldHeightFor(unit_cm);
  return (b.XMin - xmin) * unit_cm >= kMargins.Left && (xmax - b.XMax) * unit_cm >= kMargins.Right &&
         (b.YMin - ymin) * unit_cm >= kMargins.Bottom && (ymax - b.YMax) * unit_cm >= kMargins.Top;
}

WindowChoice FitWindow(const Corners& corners) {
  Box b = BoxOf(corners);
  const WindowChoice& fixed = kFixedWindow;
  // The program's own window, where the figure fits it and fills a third of it.
  if (FigureFits(corners, fixed.UnitCm, fixed.XMin, fixed.YMin) &&
      (b.XMax - b.XMin >= plot::WorldWidthFor(fixed.UnitCm) / 3 ||
       b.YMax - b.YMin >= plot::WorldHeightFor(fixed.UnitCm) / 3))
    return fixed;
  for (int exponent = 3; exponent >= -3; --exponent) {
    for (int digit : {5, 2, 1}) {
      Scale s = ScaleOf(digit, exponent);
      Real unit_cm = NearestReal(s.Digit, s.Exponent);
      if (unit_cm > kLargestUnitCm) continue;
      Real step = NearestReal(s.StepDigit, s.StepExponent);
      Real width = plot::WorldWidthFor(unit_cm), height = plot::WorldHeightFor(unit_cm);
      // The corner's range along each axis, and the one that centres the figure.
      Real xlo = b.XMax + kMargins.Right / unit_cm - width, xhi = b.XMin - kMargins.Left / unit_cm;
      Real ylo = b.YMax + kMargins.Top / unit_cm - height, yhi = b.YMin - kMargins.Bottom / unit_cm;
      long long xsteps = 0, ysteps = 0;
      if (!StepsWithin(xlo, xhi, (xlo + xhi) / 2, step, xsteps) ||
          !StepsWithin(ylo, yhi, (ylo + yhi) / 2, step, ysteps))
        continue;
      WindowChoice w = {unit_cm, NearestReal(xsteps * s.StepDigit, s.StepExponent),
                        NearestReal(ysteps * s.StepDigit, s.StepExponent), step};
      if (FigureFits(corners, w.UnitCm, w.XMin, w.YMin)) return w;
    }
  }
  return fixed;  // not reached: 0.005 cm a unit holds the whole square of the limits
}

}  // namespace viereck::study
