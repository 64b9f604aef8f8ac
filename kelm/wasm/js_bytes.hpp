// Byte arrays across the JavaScript boundary, each way in one call into JavaScript: embind's
// own conversions (a typed-array view built from a looked-up constructor, a vector filled
// through a view's method) cross the boundary five to seven times a blob, and an update of a
// few dozen bytes cost more there than in the engine.
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#pragma once
#ifdef __EMSCRIPTEN__

#include <emscripten/val.h>

#include "kelm/core/bytes.hpp"

namespace kelm {

// A copy of the bytes in a Uint8Array of its own (a view into the module's memory would be
// invalid once memory grows).
emscripten::val to_js_bytes(BytesView bytes);

// The elements of a Uint8Array, an array of numbers or any array-like, converted as a
// Uint8Array's set() converts them; anything without a length gives no bytes.
Bytes from_js_bytes(const emscripten::val& array);

}  // namespace kelm

#endif  // __EMSCRIPTEN__
