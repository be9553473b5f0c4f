#pragma once

#include "engine/ConversionSettings.h"
#include "engine/ProgressCallback.h"
#include "engine/RgbPixel.h"

#include <cstdint>
#include <span>

namespace tarvelo {

/// The perceptual encoder of SCREEN10/11 and SCREEN12: for each group of four dots it searches
/// J and K near the group's mean colour difference and, for each candidate, every dot's Y,
/// judging each result by the colour the MSX2+ shows for it (`decodeYjkDot`, the decode of the
/// preview) against the dot in OKLab; the error left is carried on in linear light
/// (Floyd-Steinberg, lines walked alternately both ways) when `errorDiffusion` is on. Output
/// layout and `zeroMode` (a byte that would be 0 is stored as the mode's substitute, and the
/// search knows it) as the specified encoder keeps them; the luminance algorithm, ordered
/// dither, coefficient, cut-off and recalculation settings belong to the specified encoder and
/// are not read. Returns false, writing nothing, when width or lines is negative or width is
/// not a multiple of 4, a span is too short, `screenMode` is not a YJK mode, a working buffer
/// cannot be obtained, or the callback (may be empty) asked to stop.
bool encodePerceptualYjk(std::span<const RgbPixel> picture, std::int32_t width, std::int32_t lines,
                         std::span<std::uint8_t> output, const ConversionSettings& settings,
                         const ProgressCallback& progress);

} // namespace tarvelo
