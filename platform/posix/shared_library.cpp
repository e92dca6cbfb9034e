/*
 * A thin layer over dlopen, dlsym and dlclose that hands back a failed load's reason as text.
 */
#include <dlfcn.h>

#include <cstdio>

#include "platform/core/shared_library.h"

namespace viereck::platform {

const char* const kZlibLibrary = "libz.so.1";
const char* const kDeflateLibrary = "libdeflate.so.0";

void* OpenLibrary(const char* name, char* why, std::size_t why_size) {
  // RTLD_NOW resolves undefined symbols here, so a missing one fails the load, not a later call.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) std::snprintf(why, why_size, "%s", dlerror());
  return handle;
}

void* LibraryEntry(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

}  // namespace viereck::platform
