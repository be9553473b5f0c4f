/*
 * Holds two tables, each built once on first use. One gives the linear light of each 8-bit sRGB
 * value. The other holds 4097 encoded samples across linear 0..1, which encoded8BitOf interpolates
 * between.
 */
#include "engine/Oklab.h"

namespace tarvelo {

const std::array<float, 256>& linearOf8Bit() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (std::size_t v = 0; v < values.size(); ++v) {
            values[v] = static_cast<float>(srgbDecode(static_cast<double>(v) / 255.0));
        }
        return values;
    }();
    return table;
}

float encoded8BitOf(float linear) {
    constexpr std::size_t Steps = 4096;
    static const std::array<float, Steps + 1> table = [] {
        std::array<float, Steps + 1> values{};
        for (std::size_t n = 0; n <= Steps; ++n) {
            values[n] = static_cast<float>(255.0 * srgbEncode(static_cast<double>(n) / Steps));
        }
        return values;
    }();
    // The test is negated so that not-a-number also gives 0.
    if (!(linear > 0.0f)) {
        return 0.0f;
    }
    if (linear >= 1.0f) {
        return 255.0f;
    }
    // For example, 0.25 gives position 1024 and fraction 0. Since linear is below 1, below + 1
    // never passes 4096.
    const float position = linear * Steps;
    const auto below = static_cast<std::size_t>(position);
    const float fraction = position - static_cast<float>(below);
    return table[below] + (table[below + 1] - table[below]) * fraction;
}

} // namespace tarvelo
