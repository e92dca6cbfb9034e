// The death tests read the child's last words through a descriptor of their own: in
// binary mode, CR LF and all, as the program writes them.
#include <fcntl.h>
#include <stdlib.h>

namespace {

[[maybe_unused]] const int kBinary = (_fmode = _O_BINARY);

}  // namespace
