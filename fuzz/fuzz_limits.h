// How large an input the fuzz targets take on. Under the fuzzing engine the
// limits are smaller than when the seeds and broken fixtures are replayed
// under ctest: larger documents are slow to make, fill and preview, not
// different, and held the fuzzer to a few runs a second.
#pragma once

#include <cstdint>

namespace fuzzLimits {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 16;  // a document's canvas
inline constexpr int32_t kMaxPlayerSide = 128;              // a replayed paper's or layer's side
inline constexpr int64_t kDabSteps = 3000;                  // dab steps a replayed input may take
inline constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 16;
#else
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 20;
inline constexpr int32_t kMaxPlayerSide = 256;
inline constexpr int64_t kDabSteps = 20000;
inline constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 20;
#endif

}  // namespace fuzzLimits
