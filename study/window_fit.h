// The world window for the corners: the program's own window where the figure fits it
// well, else the largest scale of 1, 2 or 5 times a power of ten that holds the figure,
// its corner labels and the caption, on the screen and on the plotter's page.
#pragma once

#include "study/measures.h"

namespace viereck::study {

struct WindowChoice {
  Real UnitCm;      // centimetres one unit measures
  Real XMin, YMin;  // the lower-left corner, a whole number of tick steps
  Real TickStep;    // the fine tick step: one centimetre, 1 / UnitCm units
};

// X from -14.0, Y from -8.0, one unit 1 cm.
inline constexpr WindowChoice kFixedWindow = {1.0L, -14.0L, -8.0L, 1.0L};

// Where the figure lies within the window's edges, in centimetres of the screen's
// scale, with what its labels and the caption need: a label reaches two characters to
// the right of its corner (16 pixels, on the page 0.71 cm) and a line down (8 pixels;
// on the page it stands 0.375 cm above the corner), and the caption's six lines take the
// top 60 pixels (on the page 2.2 cm).
struct FigureMargins {
  Real Left, Right, Bottom, Top;
};
inline constexpr FigureMargins kMargins = {0.2L, 0.9L, 0.45L, 2.6L};

// Whether the corners, their labels and the caption fit the window at this scale and
// corner.
bool FigureFits(const Corners& corners, Real unit_cm, Real xmin, Real ymin);

WindowChoice FitWindow(const Corners& corners);

// The largest scale tried: beyond 1000 cm a unit, the plotter's offsets would pass 32
// bits for corners near the limit. The smallest needed is 0.005 cm, for the whole square
// of the limits; the scales tried go down to 0.001.
inline constexpr Real kLargestUnitCm = 1000;

}  // namespace viereck::study
