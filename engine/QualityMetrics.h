#pragma once

#include "engine/Oklab.h"
#include "engine/RgbPixel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvelo {

/// A colour in CIE L*a*b* (D65 white): L* 0..100.
struct CieLab {
    double l = 0;
    double a = 0;
    double b = 0;
};

/// CIE L*a*b* of a linear-light sRGB colour.
CieLab cieLabOf(const LinearRgb& colour);

/// The CIEDE2000 colour difference of two L*a*b* colours (kL = kC = kH = 1).
double ciede2000(const CieLab& first, const CieLab& second);

/// Blurs a width x height picture held in linear light with a Gaussian of one dot standard
/// deviation (seven taps each way, edges repeated): a crude model of the eye seeing the screen,
/// which averages neighbouring dots as a television does. `dots` holds width x height values.
void blurLikeTheEye(std::span<LinearRgb> dots, std::int32_t width, std::int32_t height);

/// The picture's dots in linear light.
std::vector<LinearRgb> linearPicture(std::span<const RgbPixel> dots);

/// How close a converted picture comes to the picture it was made from, as a viewer sees both.
struct QualityScores {
    /// Mean CIEDE2000 over all dots of the two pictures blurred by `blurLikeTheEye`: 0 is
    /// identical, about 1 a just noticeable difference between flat colours; lower is better.
    double meanDeltaE2000 = 0;
    /// Mean structural similarity (Gaussian window of 1.5 dots) of the luma of the two blurred
    /// pictures: 1 is identical; higher is better.
    double ssim = 0;
};

/// Compares `result` with `reference`, both width x height sRGB dots. Nothing when a side is
/// not positive or a span holds fewer than width x height dots.
std::optional<QualityScores> measureQuality(std::span<const RgbPixel> reference,
                                            std::span<const RgbPixel> result, std::int32_t width,
                                            std::int32_t height);

} // namespace tarvelo
