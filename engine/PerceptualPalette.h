#pragma once

#include "engine/ConversionSettings.h"
#include "engine/PaletteDetermination.h"
#include "engine/RgbPixel.h"
#include "engine/UserFeedback.h"

#include <cstdint>
#include <span>

namespace tarvelo {

/// The perceptual choice of a SCREEN5/7 palette's automatic colours (as an
/// `AutomaticColourChooser` for the width x lines `picture`): k-means clustering of the picture's
/// colours in OKLab around the fixed colours, each centre snapped to the 512 colours of the MSX
/// palette without two automatic entries sharing a colour or taking a fixed one; of a few such
/// palettes the one whose error-diffused picture, blurred as the eye blurs it, comes nearest the
/// blurred source (`diffuse`: as the encoder will diffuse the error or not). Deterministic. May
/// throw std::bad_alloc.
void choosePerceptualColours(std::span<const RgbPixel> picture, std::int32_t width,
                             std::int32_t lines, bool diffuse, std::span<RgbPixel> colours,
                             int usable, int fixed, bool leaveOutZero, RgbPixel zeroColor);

/// `determinePalette` with `choosePerceptualColours` for the automatic entries.
bool determinePerceptualPalette(PaletteColours& out, ConversionSettings& settings,
                                std::span<const RgbPixel> picture, std::int32_t width,
                                std::int32_t height, UserFeedback& feedback);

} // namespace tarvelo
