// The run's environment in a test, set one variable at a time as a shell would. The
// record points at copies kept here, so a value may be a temporary.
#pragma once

#include <string>

namespace viereck::testing_support {

// VIERECK_GRAPHICS, VIERECK_LPT1 or VIERECK_COM1.
void SetTestEnvironment(const char* name, const std::string& value);
// Back to no variable set.
void ClearTestEnvironment();

}  // namespace viereck::testing_support
