// ReadPlotStream on any bytes: it ends, in time linear in the input, with operations
// or a fault whose offset lies within the input; every operation comes from a command
// inside the input and holds finite numbers; memory grows with the input only.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "viereck-plot/stream_reader.h"

namespace {

std::string_view current;

void FailureDetails() { std::fprintf(stderr, "  input of %zu bytes\n", current.size()); }

bool Finite(viereck::Real v) { return std::isfinite(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  current = std::string_view(reinterpret_cast<const char*>(data), size);
  const viereck::plot::StreamReading r = viereck::plot::ReadPlotStream(current);
  FUZZ_CHECK(!r.Failed || r.Error.Offset <= size, "fault at byte %zu of %zu", r.Error.Offset, size);
  FUZZ_CHECK(r.Warnings.size() <= viereck::plot::kMaxWarnings && r.Warnings.size() <= r.WarningCount,
             "%zu warnings kept of %zu", r.Warnings.size(), r.WarningCount);
  // Every operation needs a command of at least two bytes, and a label its text.
  FUZZ_CHECK(r.Ops.size() <= size, "%zu operations from %zu bytes", r.Ops.size(), size);
  FUZZ_CHECK(r.PageRotation % 90 == 0 && r.PageRotation >= 0 && r.PageRotation < 360, "page rotation %d",
             r.PageRotation);
  size_t text = 0;
  for (const viereck::plot::StreamOp& op : r.Ops) {
    FUZZ_CHECK(op.Offset < size, "an operation at byte %zu of %zu", op.Offset, size);
    FUZZ_CHECK(Finite(op.From.X) && Finite(op.From.Y) && Finite(op.To.X) && Finite(op.To.Y) && Finite(op.WidthMm) &&
                   Finite(op.CharWidthCm) && Finite(op.CharHeightCm),
               "a number that is not finite at byte %zu", op.Offset);
    FUZZ_CHECK(op.WidthMm >= 0 && op.Pen >= 0, "width or pen below 0 at byte %zu", op.Offset);
    FUZZ_CHECK(op.DashMm.size() <= 21, "a pattern of %zu parts", op.DashMm.size());
    for (viereck::Real d : op.DashMm) FUZZ_CHECK(Finite(d) && d >= 0, "a dash part %Lg", d);
    text += op.Text.size();
    FUZZ_CHECK(!viereck::plot::DescribeOp(op).empty(), "no description");
  }
  FUZZ_CHECK(text <= size, "%zu bytes of label text from %zu", text, size);
  return 0;
}
