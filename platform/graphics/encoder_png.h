// The surface as an indexed-colour PNG of 640 by 480 pixels, 4 bits a pixel, in the
// 16-colour palette. libdeflate, or zlib where it is missing, is loaded only when a
// picture is to be encoded, so that a run without a PNG loads neither.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph_driver.h"
#include "surface.h"

namespace viereck::platform {

// Takes the next bytes of the file; false when they cannot be written.
using PngSink = bool (*)(void* context, const uint8_t* bytes, std::size_t length);

// Loads libdeflate or else zlib, once; false, saying why, when neither is there or fits.
bool LoadPngLibrary(DriverFailure& why);

// Hands the whole file to `sink`, in order. False when compressing fails or the sink refused
// any of it. LoadPngLibrary must have succeeded.
bool EncodePng(const Surface& screen, PngSink sink, void* context);

}  // namespace viereck::platform
