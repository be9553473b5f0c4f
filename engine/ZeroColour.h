#pragma once

#include "engine/ConversionSettings.h"
#include "engine/RgbPixel.h"

namespace tarvelo {

/// The colour the zero rule compares chosen colours with: `zeroColor` with the low
/// `colorPrecision` bits of each channel cleared, as resampling cleared them in the picture.
inline RgbPixel zeroKeyOf(const ConversionSettings& settings) {
    const std::uint32_t precision = settings.colorPrecision;
    const std::uint32_t mask = precision >= 8 ? 0u : (0xFFu << precision) & 0xFFu;
    const RgbPixel colour = settings.zeroColor;
    return makeRgbPixel(static_cast<std::uint32_t>(redOf(colour)) & mask,
                        static_cast<std::uint32_t>(greenOf(colour)) & mask,
                        static_cast<std::uint32_t>(blueOf(colour)) & mask);
}

} // namespace tarvelo
