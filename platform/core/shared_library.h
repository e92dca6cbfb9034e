// Libraries opened while the program runs, only when a run needs them (libdeflate or zlib
// for a PNG).
#pragma once

#include <cstddef>

namespace viereck::platform {

// zlib's and libdeflate's libraries under the system's names for them.
extern const char* const kZlibLibrary;
extern const char* const kDeflateLibrary;

// Opens the library `name`; null, with the system's reason in `why`, when it cannot.
void* OpenLibrary(const char* name, char* why, std::size_t why_size);
// The entry point `name` of an open library; null when it has none.
void* LibraryEntry(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace viereck::platform
