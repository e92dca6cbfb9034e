// Inside the platform: the stop of an arithmetic check, which each platform's
// runtime_error source gives, since it alone knows how to name a place in the program.
#pragma once

namespace viereck::platform {

// Runtime error `code` at the function that holds `return_address` (the call that made
// the check), as function+offset; a null address, where none is to be had, names the
// check itself.
[[noreturn]] void ArithmeticFault(int code, void* return_address);

}  // namespace viereck::platform
