/*
 * Reads and writes the text values given after command-line options: integers, single-precision
 * numbers, lists split at a separator and RRGGBB colours. Each reader gives nothing unless it
 * consumed the whole text. The writers produce text that the matching readers accept.
 */
#include "formats/OptionValues.h"

#include "engine/RgbPixel.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tarvelo {

std::optional<std::int64_t> readInteger(std::string_view text, std::int64_t lowest,
                                        std::int64_t highest) {
    // from_chars takes no '+'; a person may well type one.
    if (text.size() > 1 && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    // A value beyond 64 bits fails with result_out_of_range, and trailing text like "12x" stops
    // early. Both give nothing, just as a value outside lowest..highest does.
    if (text.empty() || problem != std::errc{} || stop != end || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> readSingle(std::string_view text) {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf" and "nan", and only NaN is turned away here. A decimal too
    // large for a float, such as "1e50", fails with result_out_of_range.
    if (text.empty() || problem != std::errc{} || stop != end || std::isnan(value)) {
        return std::nullopt;
    }
    return value;
}

// The parts are views into text, so text must outlive them. For example, "a,,b," gives "a", "",
// "b" and "".
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<std::uint32_t> readHexColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value, 16);
    // The size is checked after parsing, so "ABCDE" and "1234567" both fail. Exactly six digits
    // keep the value within 24 bits.
    if (text.size() != 6 || problem != std::errc{} || stop != end) {
        return std::nullopt;
    }
    // RRGGBB as written on the web and in paint programs; the record keeps red in the low byte.
    return makeRgbPixel(value >> 16, value >> 8, value);
}

std::string shortestSingle(float value) {
    std::array<char, 32> text{};
    // Without a format, to_chars writes the shortest text that round-trips.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string hexColour(std::uint32_t rgbPixel) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string text;
    for (const int channel : {redOf(rgbPixel), greenOf(rgbPixel), blueOf(rgbPixel)}) {
        text += Digits[static_cast<std::size_t>(channel >> 4)];
        text += Digits[static_cast<std::size_t>(channel & 15)];
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Only A to Z are folded, so bytes outside ASCII must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tarvelo
