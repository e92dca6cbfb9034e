// Start-up of the programs in WebAssembly, before main: the file mode mask. The C
// library here starts with a mask of 0777, so a file the program creates would get
// mode 000; under node the process's own mask holds, in a page the usual 022.
#include <sys/stat.h>

#include <emscripten.h>

// clang-format off
EM_JS(int, viereck_process_umask, (), {
  if (typeof process == 'object' && typeof process.umask == 'function') return process.umask();
  return 18;
});
// clang-format on

namespace viereck::platform {
namespace {

__attribute__((constructor)) void SetFileModeMask() { umask(static_cast<mode_t>(viereck_process_umask())); }

}  // namespace
}  // namespace viereck::platform
