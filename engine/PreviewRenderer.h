#pragma once

#include "engine/ConversionSettings.h"
#include "engine/RgbPixel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvelo {

inline constexpr std::int32_t PreviewWidth = 512;
inline constexpr std::int32_t PreviewHeight = 424;

/// Draws encoded screen data as the MSX shows it onto a 512 x 424 surface (`surface` has
/// exactly PreviewWidth x PreviewHeight pixels), doubling dots and lines where the mode has
/// fewer. `settings` gives the mode, `interlace` and the palette of the conversion. A
/// `screenMode` outside 0..4 draws nothing. `encoded` must hold the whole result of the mode
/// (bytes per line x 212 or 424 lines); a shorter buffer draws nothing.
void renderPreview(std::span<const std::uint8_t> encoded, std::span<RgbPixel> surface,
                   const ConversionSettings& settings);

/// The screen's dots (dots per line x lines of the mode in `settings`) read back from a 512 x 424
/// surface drawn by `renderPreview`, or a source view stretched onto it dot by dot: one surface
/// pixel for each dot. Empty when `surface` is not 512 x 424.
std::vector<RgbPixel> screenDotsOf(std::span<const RgbPixel> surface,
                                   const ConversionSettings& settings);

} // namespace tarvelo
