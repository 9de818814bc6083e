// Encodes screen images in the stored image format: a five-byte header, an
// optional colour map, then the character and attribute planes, each packed
// with the shorter of the high-bit-run and the escape-run methods.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screenenc/screen_source.h"

namespace vq::screenenc {

// Method 1; only valid when every value is below 80h.
std::vector<std::uint8_t> EncodeHighBitRuns(std::span<const std::uint8_t> values);
// Method 2 with the smallest byte that does not occur as escape (a word
// escape when every byte value occurs).
std::vector<std::uint8_t> EncodeEscapeRuns(std::span<const std::uint8_t> values);
// The shorter of the two (method 1 on a tie), as a complete plane stream.
std::vector<std::uint8_t> EncodePlane(std::span<const std::uint8_t> values);

std::vector<std::uint8_t> EncodeImage(const ScreenSource& source);

// C++ source defining EncodedScreen(ScreenId) for the given screens.
std::string GenerateScreenData(const std::vector<ScreenSource>& sources);

}  // namespace vq::screenenc
