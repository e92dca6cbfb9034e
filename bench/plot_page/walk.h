// The drawing of the viereck-plot benchmark: a walk of N points in short steps across
// the turned page's drawing area (10860 by 7910 plotter units), the same for the stream
// and for cairo alone. A linear congruential generator keeps it the same everywhere.
#pragma once

#include <stdint.h>

struct Walk {
  uint64_t State;
  int X, Y;
};

static inline void WalkStart(struct Walk* w) {
  w->State = 12345;
  w->X = 5430;
  w->Y = 3955;
}

// The next point: a step of up to 60 units each way, turned back at the area's edges.
static inline void WalkNext(struct Walk* w) {
  w->State = w->State * 6364136223846793005u + 1442695040888963407u;
  const int dx = (int)((w->State >> 33) % 121) - 60, dy = (int)((w->State >> 45) % 121) - 60;
  w->X += dx;
  w->Y += dy;
  if (w->X < 0 || w->X > 10860) w->X -= 2 * dx;
  if (w->Y < 0 || w->Y > 7910) w->Y -= 2 * dy;
}
