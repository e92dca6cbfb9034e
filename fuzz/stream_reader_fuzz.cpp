// ReadPlotStream on any bytes: it ends, in time linear in the input, with records or a
// fault whose offset lies within the input; every record comes from a command inside
// the input, holds finite numbers and lies where the page can show it; memory grows
// with the input only (fuzz/run sets the limit).
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "viereck-plot/stream_reader.h"

namespace {

std::string_view current;

void FailureDetails() { std::fprintf(stderr, "  input of %zu bytes\n", current.size()); }

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace viereck::plot;
  current = std::string_view(reinterpret_cast<const char*>(data), size);
  const StreamReading r = ReadPlotStream(current);
  FUZZ_CHECK(!r.Failed || r.Error.Offset <= size, "fault at byte %zu of %zu", r.Error.Offset, size);
  FUZZ_CHECK(r.Warnings.size() <= kMaxWarnings && r.Warnings.size() <= r.WarningCount, "%zu warnings kept of %zu",
             r.Warnings.size(), r.WarningCount);
  // Every record needs a command of at least two bytes, and a label its text; a point
  // needs a coordinate pair, two bytes at the least.
  FUZZ_CHECK(r.Ops.size() <= size && r.Styles.size() <= r.Ops.size(), "%zu records, %zu styles from %zu bytes",
             r.Ops.size(), r.Styles.size(), size);
  FUZZ_CHECK(r.Points.size() <= 2 * r.Ops.size() + size / 2, "%zu points from %zu bytes", r.Points.size(), size);
  FUZZ_CHECK(r.Texts.size() <= size, "%zu bytes of label text from %zu", r.Texts.size(), size);
  FUZZ_CHECK(r.PageRotation % 90 == 0 && r.PageRotation >= 0 && r.PageRotation < 360, "page rotation %d",
             r.PageRotation);
  for (const StreamStyle& s : r.Styles) {
    FUZZ_CHECK(Finite(s.WidthMm) && Finite(s.CharWidthCm) && Finite(s.CharHeightCm), "a style not finite");
    FUZZ_CHECK(s.WidthMm >= 0 && s.WidthMm <= 300 && s.Pen >= 0 && s.CharWidthCm <= 30 && s.CharHeightCm <= 30,
               "a style out of range");
    FUZZ_CHECK(s.DashCount % 2 == 0 && s.DashCount <= 20 && s.DashFirst + s.DashCount <= r.DashMm.size(),
               "a pattern of %u parts", s.DashCount);
    float sum = 0;
    for (uint32_t i = 0; i < s.DashCount; ++i) {
      const float d = r.DashMm[s.DashFirst + i];
      FUZZ_CHECK(Finite(d) && d >= 0, "a dash part %g", static_cast<double>(d));
      sum += d;
    }
    FUZZ_CHECK(s.DashCount == 0 || sum >= 0.099f, "a pattern of %g mm", static_cast<double>(sum));
  }
  for (const StreamOp& op : r.Ops) {
    FUZZ_CHECK(op.Offset < size && op.Style < r.Styles.size(), "a record at byte %u of %zu", op.Offset, size);
    const StreamStyle& s = r.Styles[op.Style];
    const bool turned = s.Rotation == 90 || s.Rotation == 270;
    const double w = turned ? kAreaHeightUnits : kAreaWidthUnits, h = turned ? kAreaWidthUnits : kAreaHeightUnits;
    if (op.Kind == StreamOpKind::Line) {
      FUZZ_CHECK(op.Count >= 2 && op.First + op.Count <= r.Points.size(), "a line of %u points", op.Count);
      FUZZ_CHECK(Finite(op.DashPhase) && op.DashPhase >= 0, "a dash phase %g", static_cast<double>(op.DashPhase));
      for (uint32_t i = 0; i < op.Count; ++i) {
        const StreamPoint p = r.Points[op.First + i];
        FUZZ_CHECK(Finite(p.X) && Finite(p.Y) && p.X >= -0.01f && p.Y >= -0.01f && p.X <= w + 0.01 && p.Y <= h + 0.01,
                   "a point %g,%g outside the area at byte %u", static_cast<double>(p.X), static_cast<double>(p.Y),
                   op.Offset);
      }
    } else {
      FUZZ_CHECK(op.First + op.Count <= r.Texts.size(), "a label's text beyond the texts");
      // A kept label lies within a few character cells of the area.
      const double reach = 3 * 18000.0;
      FUZZ_CHECK(Finite(op.At.X) && Finite(op.At.Y) && op.At.X > -reach && op.At.X < w + reach && op.At.Y > -reach &&
                     op.At.Y < h + reach,
                 "a label at %g,%g", static_cast<double>(op.At.X), static_cast<double>(op.At.Y));
    }
    FUZZ_CHECK(!DescribeOp(r, op).empty(), "no description");
  }
  return 0;
}
