/*
 * Reports as text where two sequences of dots or encoded bytes first differ, or an empty text when
 * they match. A size difference is reported before any content. Otherwise the first mismatch is
 * turned into a line and dot from the width and dots per byte, with colours shown as (red, green,
 * blue) and bytes as numbers. expectSamePicture checks the dimensions with fatal assertions before
 * comparing.
 */
#include "support/SamePicture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvelo::testing {

namespace {

std::string describe(RgbPixel dot) {
    return "(" + std::to_string(redOf(dot)) + ", " + std::to_string(greenOf(dot)) + ", " +
           std::to_string(blueOf(dot)) + ")";
}

std::string describe(std::uint8_t byte) {
    return std::to_string(byte);
}

template <typename Value>
std::string firstDifference(std::span<const Value> actual, std::span<const Value> expected,
                            std::int32_t width, int dotsPerByte) {
    if (actual.size() != expected.size()) {
        return "sizes differ: " + std::to_string(actual.size()) + " instead of " +
               std::to_string(expected.size());
    }
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (a == actual.end()) {
        return {};
    }
    const auto dot =
        static_cast<std::size_t>(a - actual.begin()) * static_cast<std::size_t>(dotsPerByte);
    // A width below 1 counts as 1, so nothing is divided by zero.
    const auto dotsPerLine = static_cast<std::size_t>(std::max(width, 1));
    return "line " + std::to_string(dot / dotsPerLine) + ", dot " +
           std::to_string(dot % dotsPerLine) + ": " + describe(*a) + " instead of " + describe(*e);
}

} // namespace

std::string firstDifferingDot(std::span<const RgbPixel> actual, std::span<const RgbPixel> expected,
                              std::int32_t width) {
    return firstDifference(actual, expected, width, 1);
}

std::string firstDifferingDot(std::span<const std::uint8_t> actual,
                              std::span<const std::uint8_t> expected, std::int32_t width,
                              int dotsPerByte) {
    return firstDifference(actual, expected, width, dotsPerByte);
}

void expectSamePicture(const Picture& actual, const Picture& expected) {
    // A differing width or height stops the test here, before any dots are compared.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_EQ(firstDifferingDot(actual.pixels, expected.pixels, expected.width), "");
}

} // namespace tarvelo::testing
