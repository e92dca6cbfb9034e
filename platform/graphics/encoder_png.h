// The surface as an indexed-colour PNG of 640 by 480 pixels, 4 bits a pixel, in the
// 16-colour palette. zlib is loaded only when a picture is to be encoded, so that a run
// without a PNG never loads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph_driver.h"
#include "surface.h"

namespace viereck::platform {

// Takes the next bytes of the file; false when they cannot be written.
using PngSink = bool (*)(void* context, const uint8_t* bytes, std::size_t length);

// Loads zlib, once; false, saying why, when it is not there or does not fit.
bool LoadPngLibrary(DriverFailure& why);

// Hands the whole file to `sink`, in order. False when zlib fails or the sink refused
// any of it. LoadPngLibrary must have succeeded.
bool EncodePng(const Surface& screen, PngSink sink, void* context);

}  // namespace viereck::platform
