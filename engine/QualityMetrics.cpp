/*
 * Compares a converted picture with its reference as a viewer would see both: each is taken to
 * linear light and blurred by a small Gaussian, then scored dot by dot with CIEDE2000 on CIE
 * L*a*b* and, over the whole picture, with SSIM on Rec. 601 luma. The blur is separable:
 * gaussianBlur runs blurPass along lines and then along columns in place, and the addWeighted
 * overloads let one template sum either floats or LinearRgb. meanSsim reuses the same blur with a
 * wider window on five planes to get local means, variances and covariance. measureQuality checks
 * both sizes before any buffer is read.
 */
#include "engine/QualityMetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo {

namespace {

/// Normalised Gaussian weights for offsets -radius..radius.
std::vector<float> gaussianKernel(double sigma, int radius) {
    std::vector<float> weights;
    double sum = 0;
    // The first loop only totals the raw weights so the second can divide by it and make them sum
    // to 1; for sigma 1, radius 3 the total is 1 + 2(0.6065 + 0.1353 + 0.0111) ≈ 2.506, so the
    // centre weight is about 0.399.
    for (int offset = -radius; offset <= radius; ++offset) {
        sum += std::exp(-offset * offset / (2 * sigma * sigma));
    }
    for (int offset = -radius; offset <= radius; ++offset) {
        weights.push_back(
            static_cast<float>(std::exp(-offset * offset / (2 * sigma * sigma)) / sum));
    }
    return weights;
}

void addWeighted(float& sum, float value, float weight) {
    sum += value * weight;
}

void addWeighted(LinearRgb& sum, const LinearRgb& value, float weight) {
    sum.red += value.red * weight;
    sum.green += value.green * weight;
    sum.blue += value.blue * weight;
}

/// One separable pass along lines (`stride` 1) or columns (`stride` width) of `count` lines of
/// `length` values each; the ends repeat the first and last value.
template <typename T>
void blurPass(std::span<T> values, std::size_t length, std::size_t count, std::size_t stride,
              std::size_t step, const std::vector<float>& kernel) {
    const std::size_t radius = kernel.size() / 2;
    // Each line is copied into a padded buffer first because results are written back into the
    // same values; reading in place would feed already blurred dots into later taps.
    std::vector<T> padded(length + 2 * radius);
    for (std::size_t line = 0; line < count; ++line) {
        T* first = &values[line * step];
        for (std::size_t i = 0; i < padded.size(); ++i) {
            // Maps padded index to source index with edges repeated; with radius 3 and length 10,
            // indices 0..2 read dot 0 and 13..15 read dot 9.
            const std::size_t at = std::clamp(i, radius, radius + length - 1) - radius;
            padded[i] = first[at * stride];
        }
        for (std::size_t i = 0; i < length; ++i) {
            T sum{};
            for (std::size_t tap = 0; tap < kernel.size(); ++tap) {
                addWeighted(sum, padded[i + tap], kernel[tap]);
            }
            first[i * stride] = sum;
        }
    }
}

template <typename T>
void gaussianBlur(std::span<T> values, std::int32_t width, std::int32_t height,
                  const std::vector<float>& kernel) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Lines first: h lines of w values, one apart, starting w apart; then w columns of h values, w
    // apart, starting one apart.
    blurPass(values, w, h, 1, w, kernel);
    blurPass(values, h, w, w, 1, kernel);
}

double labCurve(double t) {
    constexpr double delta = 6.0 / 29.0;
    // Cube root above (6/29)^3 ≈ 0.008856 and a straight line below it, which meets the cube root
    // at that point, so very dark values avoid the steep start of the root.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
double radians(double degreesValue) {
    return degreesValue * std::numbers::pi / 180.0;
}

/// Hue angle in degrees 0..360; 0 for a neutral colour.
double hueAngle(double b, double aPrime) {
    // A colour with no chroma has no hue; 0 is returned so later hue arithmetic stays defined.
    if (b == 0 && aPrime == 0) {
        return 0;
    }
    const double h = degrees(std::atan2(b, aPrime));
    return h < 0 ? h + 360 : h;
}

/// Luma (Rec. 601 weights) of the sRGB encoding of each linear-light dot, 0..255.
std::vector<float> lumaOf(std::span<const LinearRgb> dots) {
    std::vector<float> luma(dots.size());
    // Clamped to 0..1 before srgbEncode so the luma stays within 0..255.
    const auto encoded = [](float v) {
        return 255.0 * srgbEncode(std::clamp(static_cast<double>(v), 0.0, 1.0));
    };
    for (std::size_t n = 0; n < dots.size(); ++n) {
        luma[n] = static_cast<float>(0.299 * encoded(dots[n].red) + 0.587 * encoded(dots[n].green) +
                                     0.114 * encoded(dots[n].blue));
    }
    return luma;
}

/// Mean SSIM of two luma planes with an 11-tap Gaussian window of 1.5 dots and the usual
/// constants (K1 = 0.01, K2 = 0.03, L = 255).
double meanSsim(std::vector<float> x, std::vector<float> y, std::int32_t width,
                std::int32_t height) {
    // Radius 5 gives the 11 taps.
    const std::vector<float> window = gaussianKernel(1.5, 5);
    std::vector<float> xx(x.size());
    std::vector<float> yy(x.size());
    std::vector<float> xy(x.size());
    // The squares and product must be taken from the unblurred luma, before the loop below blurs x
    // and y in place.
    for (std::size_t n = 0; n < x.size(); ++n) {
        xx[n] = x[n] * x[n];
        yy[n] = y[n] * y[n];
        xy[n] = x[n] * y[n];
    }
    // Blurring x and y gives local means; blurring xx, yy and xy gives local mean squares and mean
    // product, so variance is E[x²] − mean² and covariance E[xy] − mean x · mean y.
    for (std::vector<float>* plane : {&x, &y, &xx, &yy, &xy}) {
        gaussianBlur(std::span<float>(*plane), width, height, window);
    }
    // c1 = 2.55² = 6.5025 and c2 = 7.65² = 58.5225 keep the ratio finite where means and variances
    // are zero, as on flat black, where it comes out as exactly 1.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double mx = x[n];
        const double my = y[n];
        const double vx = xx[n] - mx * mx;
        const double vy = yy[n] - my * my;
        const double cov = xy[n] - mx * my;
        sum += (2 * mx * my + c1) * (2 * cov + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
    }
    return sum / static_cast<double>(x.size());
}

} // namespace

CieLab cieLabOf(const LinearRgb& colour) {
    // sRGB primaries to XYZ, divided by the D65 white point.
    const double r = colour.red;
    const double g = colour.green;
    const double b = colour.blue;
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x);
    const double fy = labCurve(y);
    const double fz = labCurve(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double ciede2000(const CieLab& first, const CieLab& second) {
    constexpr double pow25To7 = 6103515625.0; // 25^7
    const double meanChroma = (std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2;
    const double meanChroma7 = std::pow(meanChroma, 7);
    // g stretches a* more the lower the mean chroma: near 0.5 for grey colours, near 0 once chroma
    // is well above 25.
    const double g = 0.5 * (1 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
    const double a1 = (1 + g) * first.a;
    const double a2 = (1 + g) * second.a;
    const double c1 = std::hypot(a1, first.b);
    const double c2 = std::hypot(a2, second.b);
    const double h1 = hueAngle(first.b, a1);
    const double h2 = hueAngle(second.b, a2);

    const double deltaL = second.l - first.l;
    const double deltaC = c2 - c1;
    double deltaHue = 0;
    // Hue difference is used only when both colours have chroma and is wrapped into −180..180;
    // hues 350 and 10 give −340, wrapped to +20.
    if (c1 * c2 != 0) {
        deltaHue = h2 - h1;
        if (deltaHue > 180) {
            deltaHue -= 360;
        } else if (deltaHue < -180) {
            deltaHue += 360;
        }
    }
    const double deltaH = 2 * std::sqrt(c1 * c2) * std::sin(radians(deltaHue / 2));

    const double meanL = (first.l + second.l) / 2;
    const double meanC = (c1 + c2) / 2;
    // With a neutral side the sum is the other side's hue; otherwise the mean is taken the short
    // way round, so 350 and 10 give (360 − 360) / 2 = 0.
    double meanHue = h1 + h2;
    if (c1 * c2 != 0) {
        if (std::abs(h1 - h2) <= 180) {
            meanHue = (h1 + h2) / 2;
        } else if (h1 + h2 < 360) {
            meanHue = (h1 + h2 + 360) / 2;
        } else {
            meanHue = (h1 + h2 - 360) / 2;
        }
    }
    const double t =
        1 - 0.17 * std::cos(radians(meanHue - 30)) + 0.24 * std::cos(radians(2 * meanHue)) +
        0.32 * std::cos(radians(3 * meanHue + 6)) - 0.20 * std::cos(radians(4 * meanHue - 63));
    // deltaTheta peaks at 30 degrees for a mean hue of 275 and fades within a few tens of degrees,
    // so the rotation term rt only matters for blues.
    const double deltaTheta = 30 * std::exp(-std::pow((meanHue - 275) / 25, 2));
    const double meanC7 = std::pow(meanC, 7);
    const double rc = 2 * std::sqrt(meanC7 / (meanC7 + pow25To7));
    const double lOffset = (meanL - 50) * (meanL - 50);
    const double sl = 1 + 0.015 * lOffset / std::sqrt(20 + lOffset);
    const double sc = 1 + 0.045 * meanC;
    const double sh = 1 + 0.015 * meanC * t;
    const double rt = -std::sin(radians(2 * deltaTheta)) * rc;
    const double l = deltaL / sl;
    const double c = deltaC / sc;
    const double h = deltaH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

void blurLikeTheEye(std::span<LinearRgb> dots, std::int32_t width, std::int32_t height) {
    // The kernel is built once, on the first call, and shared by later calls.
    static const std::vector<float> kernel = gaussianKernel(1.0, 3);
    if (width <= 0 || height <= 0 ||
        dots.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return;
    }
    // Only the first width x height values are blurred; any further values in `dots` are left as
    // they were.
    gaussianBlur(dots.first(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
                 width, height, kernel);
}

std::vector<LinearRgb> linearPicture(std::span<const RgbPixel> dots) {
    std::vector<LinearRgb> linear(dots.size());
    for (std::size_t n = 0; n < dots.size(); ++n) {
        linear[n] = linearOf(redOf(dots[n]), greenOf(dots[n]), blueOf(dots[n]));
    }
    return linear;
}

std::optional<QualityScores> measureQuality(std::span<const RgbPixel> reference,
                                            std::span<const RgbPixel> result, std::int32_t width,
                                            std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const std::size_t dots = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (reference.size() < dots || result.size() < dots) {
        return std::nullopt;
    }
    std::vector<LinearRgb> seenReference = linearPicture(reference.first(dots));
    std::vector<LinearRgb> seenResult = linearPicture(result.first(dots));
    // Both pictures are blurred before the per-dot comparison, so isolated dither dots are judged
    // by the average they blend into.
    blurLikeTheEye(seenReference, width, height);
    blurLikeTheEye(seenResult, width, height);
    double sum = 0;
    for (std::size_t n = 0; n < dots; ++n) {
        sum += ciede2000(cieLabOf(seenReference[n]), cieLabOf(seenResult[n]));
    }
    QualityScores scores;
    scores.meanDeltaE2000 = sum / static_cast<double>(dots);
    // Luma is taken from the blurred pictures, so SSIM also judges what the eye model sees rather
    // than the raw dots.
    scores.ssim = meanSsim(lumaOf(seenReference), lumaOf(seenResult), width, height);
    return scores;
}

} // namespace tarvelo
