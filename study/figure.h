// The figure of the quadrilateral and its six-line caption.
#pragma once

#include "plot/text_block.h"

namespace viereck::study {

// Sides AB, BC, CD, DA in white, the labels " A" to " D" in light grey, the diagonal
// from B to D dashed in green; solid lines again afterwards.
void DrawQuadrilateral();

// The given corners, the formula, the window's limits and the scale, at the top left.
void ShowCaption();

// The caption as ShowCaption built it.
const plot::TextBlock& CaptionLines();

}  // namespace viereck::study
