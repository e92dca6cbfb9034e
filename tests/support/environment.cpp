/*
 * Changes one setting at a time by reading the platform's whole environment record, repointing one
 * field and writing the record back, so fields set earlier keep their values.
 */
#include "support/environment.h"

#include <cstring>
#include <stdexcept>

#include "platform/core/run_environment.h"

namespace viereck::testing_support {
namespace {

// Static, because the record holds bare c_str() pointers that must outlive the call.
std::string graphics, lpt1, com1;

}  // namespace

void SetTestEnvironment(const char* name, const std::string& value) {
  platform::RunEnvironment e = platform::Environment();
  if (std::strcmp(name, "VIERECK_GRAPHICS") == 0) {
    graphics = value;
    e.Graphics = graphics.c_str();
  } else if (std::strcmp(name, "VIERECK_LPT1") == 0) {
    lpt1 = value;
    e.Lpt1Path = lpt1.c_str();
  } else if (std::strcmp(name, "VIERECK_COM1") == 0) {
    com1 = value;
    e.Com1Path = com1.c_str();
  } else {
    throw std::invalid_argument(name);
  }
  platform::SetRunEnvironment(e);
}

void ClearTestEnvironment() { platform::SetRunEnvironment(platform::kEmptyEnvironment); }

}  // namespace viereck::testing_support
