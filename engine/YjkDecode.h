#pragma once

#include "engine/RgbPixel.h"

#include <algorithm>
#include <cstdint>

namespace tarvelo {

/// A dot as the MSX2+ shows a YJK value: 5-bit channels 0..31.
struct YjkDot {
    int red = 0;
    int green = 0;
    int blue = 0;
};

/// The MSX2+ decode of luminance `y` (0..31; SCREEN10/11's 4-bit Y doubled) with the group's
/// colour difference `j` and `k` (-32..31): red Y + J, green Y + K, blue ((5Y - K) / 2 - J) / 2,
/// every channel clamped to 0..31. Blue follows the YJK definition B = (5Y - 2J - K) / 4 but
/// rounds twice, each halving cut toward zero, so it can differ by one from a single division
/// where an intermediate is negative; neither is a measured VDP result. This is the decode the
/// preview draws, and so the one the perceptual encoder aims at.
constexpr YjkDot decodeYjkDot(int y, int j, int k) {
    const int blue = ((5 * y - k) / 2 - j) / 2;
    return {std::clamp(y + j, 0, 31), std::clamp(y + k, 0, 31), std::clamp(blue, 0, 31)};
}

/// A 5-bit channel widened to 8 bits as the video output does it: v x 255 / 31, cut.
constexpr std::uint32_t fiveBitsTo8(int value) {
    return static_cast<std::uint32_t>(value * 255 / 31);
}

constexpr RgbPixel rgbOfYjkDot(const YjkDot& dot) {
    return makeRgbPixel(fiveBitsTo8(dot.red), fiveBitsTo8(dot.green), fiveBitsTo8(dot.blue));
}

/// A 6-bit two's-complement colour difference from its stored bits, -32..31.
constexpr int signedSixBits(int value) {
    return value > 31 ? value - 64 : value;
}

static_assert(rgbOfYjkDot(decodeYjkDot(28, 3, 3)) == 0xFFFFFFu, "Y 28, J = K = 3 is white");
static_assert(decodeYjkDot(0, -32, -32).blue == 24, "blue ((0 + 32) / 2 + 32) / 2");

} // namespace tarvelo
