#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// Readers for the values people type after command-line options. Each takes the whole text
// and gives nothing unless all of it was read.

/// A decimal integer within `lowest`..`highest`.
std::optional<std::int64_t> readInteger(std::string_view text, std::int64_t lowest,
                                        std::int64_t highest);

/// A decimal number in single precision ("0.43", "0.5", "1e-3"); nothing for not-a-number.
std::optional<float> readSingle(std::string_view text);

/// The text split at every `separator` (an empty text gives one empty part).
std::vector<std::string_view> splitAt(std::string_view text, char separator);

/// Six hexadecimal digits RRGGBB, with or without a leading '#', as an `RgbPixel` value.
std::optional<std::uint32_t> readHexColour(std::string_view text);

/// The shortest decimal text that reads back (with `readSingle`) as exactly `value`.
std::string shortestSingle(float value);

/// `value` as six upper-case hexadecimal digits RRGGBB of an `RgbPixel` (bits 24..31 ignored).
std::string hexColour(std::uint32_t rgbPixel);

/// ASCII letters compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace tarvelo
