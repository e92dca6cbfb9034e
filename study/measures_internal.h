// For tests: the measures' own state, to study other corners than the fixed ones.
#pragma once

#include "study/measures.h"

namespace viereck::study {

Measures& QuadrilateralState();

}  // namespace viereck::study
