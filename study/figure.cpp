/*
 * Draws the quadrilateral and its caption from the stored measures and the world window, so the
 * corners, the window and the device mappings must be set first. The caption is built in one
 * static block, which is then shown and stays readable afterwards through a reference; it is empty
 * until the first build.
 */
#include "study/figure.h"

#include <type_traits>

#include "platform/core/number_text.h"
#include "platform/graphics/graph.h"
#include "plot/line_styles.h"
#include "plot/primitives.h"
#include "plot/world.h"
#include "study/measures.h"

namespace viereck::study {
namespace {

constinit plot::TextBlock caption = {};

constexpr int16_t kSides = platform::White;
constexpr int16_t kLabels = platform::LightGray;
constexpr int16_t kDiagonal = platform::Green;

// A caption number keeps at most its first 10 characters.
class CaptionNumber {
 public:
  CaptionNumber(Real value, int width, int decimals) : text_(platform::FormatFixed(value, width, decimals)) {}
  // The view points into text_, so it must be used while this object lives; BuildLine's
  // temporaries last until its call ends.
  std::string_view View() const { return text_.View().substr(0, 10); }

 private:
  platform::NumberText text_;
};

CaptionNumber Coordinate(Real v) { return {v, 5, 3}; }
CaptionNumber Limit(Real v) { return {v, 5, 1}; }

template <class... Parts>
void BuildLine(plot::TextLine& line, const Parts&... parts) {
  // The block outlives a call, so without this reset a second ShowCaption would append to the old
  // text.
  line.Length = 0;
  auto add = [&line](const auto& part) {
    // String literals convert to a view directly; a CaptionNumber does not and goes through
    // View().
    if constexpr (std::is_convertible_v<decltype(part), std::string_view>)
      line.Append(part);
    else
      line.Append(part.View());
  };
  (add(parts), ...);
}

}  // namespace

const plot::TextBlock& CaptionLines() { return caption; }

void DrawQuadrilateral() {
  const Measures& q = Quadrilateral();
  plot::SolidLines();
  plot::WorldMoveTo(q.A);
  plot::WorldLineTo(q.B, kSides);
  plot::WorldLineTo(q.C, kSides);
  plot::WorldLineTo(q.D, kSides);
  plot::WorldLineTo(q.A, kSides);
  // WorldLabel takes no colour, so it is set here.
  platform::SetColor(kLabels);
  plot::WorldLabel(q.A, " A");
  plot::WorldLabel(q.B, " B");
  plot::WorldLabel(q.C, " C");
  plot::WorldLabel(q.D, " D");
  plot::DashedLines();
  plot::WorldLine(q.B, q.D, kDiagonal);
  plot::SolidLines();
}

void ShowCaption() {
  const Measures& q = Quadrilateral();
  const plot::WorldWindowRect& w = plot::World().WorldWindow;
  plot::TextLine* line = caption.Lines;
  BuildLine(line[0], "geg: allgemeines Viereck:");
  BuildLine(line[1], "     A(", Coordinate(q.A.X), "/", Coordinate(q.A.Y), ")   B(", Coordinate(q.B.X), "/",
            Coordinate(q.B.Y), ")   C(", Coordinate(q.C.X), "/", Coordinate(q.C.Y), ")");
  BuildLine(line[2], "ges: Flaeche des Vierecks nach Brahmagupta:", " ");
  BuildLine(line[3], "     A^2 = (s-a)(s-b)(s-c)(s-d) - abcd*cos^2((alpha + Gamma)/2)");
  // With UnitCm 1 and YMin -8, the height is 2 * 9.85 = 19.7 and YMax shows as 11.7.
  BuildLine(line[4], "Weltgrenzen: X von ", Limit(w.XMin), " bis ", Limit(w.XMax), "   Y von ", Limit(w.YMin), " bis ",
            Limit(w.YMax));
  BuildLine(line[5], "1 Einheit entspricht ", Coordinate(plot::World().UnitCm), "  cm");
  plot::ShowTextBlock(caption, 6);
}

}  // namespace viereck::study
