#pragma once

#include "engine/Picture.h"
#include "engine/RgbPixel.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarvelo::testing {

/// Where two pictures of `width` dots per line first differ, as "line 3, dot 17: (r, g, b)
/// instead of (r, g, b)", or an empty text when they are the same (their sizes included).
std::string firstDifferingDot(std::span<const RgbPixel> actual, std::span<const RgbPixel> expected,
                              std::int32_t width);

/// The same for encoded screen data: `width` is in dots, and each byte holds `dotsPerByte` dots
/// (2 for SCREEN5/7, 1 for the other modes); the dot named is the first of its byte.
std::string firstDifferingDot(std::span<const std::uint8_t> actual,
                              std::span<const std::uint8_t> expected, std::int32_t width,
                              int dotsPerByte = 1);

/// Fails the test with the first differing line and dot (or the differing sizes).
void expectSamePicture(const Picture& actual, const Picture& expected);

} // namespace tarvelo::testing
