#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarvelo {

// Colour spaces of the perceptual encoders and of the quality measurement. Pictures hold sRGB
// values (the MSX levels are sRGB-like display levels too); mixing and error diffusion happen in
// linear light, where averaging two dots gives the light the eye sees, and distances are taken
// in OKLab, where equal steps look about equally large.

/// A colour in linear light, channels nominally 0..1 (error diffusion can carry them outside).
struct LinearRgb {
    float red = 0;
    float green = 0;
    float blue = 0;
};

/// A colour in OKLab: lightness 0..1 for the sRGB gamut, a and b about -0.4..0.4.
struct Oklab {
    float l = 0;
    float a = 0;
    float b = 0;
};

/// The sRGB transfer function: an encoded value 0..1 to linear light.
inline double srgbDecode(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

/// Its inverse; values below 0 continue the linear toe, values above 1 the power curve.
inline double srgbEncode(double linear) {
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

/// Linear light of each 8-bit sRGB value.
const std::array<float, 256>& linearOf8Bit();

/// The 8-bit sRGB encoding (0..255, not rounded) of linear light, clamped to 0..1 first; a
/// table with linear interpolation, for searches that only need to know where a value lies.
float encoded8BitOf(float linear);

inline LinearRgb linearOf(int red, int green, int blue) {
    const std::array<float, 256>& table = linearOf8Bit();
    return {table[static_cast<std::size_t>(red)], table[static_cast<std::size_t>(green)],
            table[static_cast<std::size_t>(blue)]};
}

/// The real cube root, to within about one part in ten thousand: a first guess from the
/// float's exponent bits (within a few percent), then one Halley step, which cubes the error.
/// Cheaper than the library's exact one, which the encoders would call three times for every
/// colour they look at.
inline float cubeRoot(float x) {
    const float magnitude = std::fabs(x);
    if (!(magnitude > 1e-30f)) {
        return 0.0f; // also for not-a-number, which no picture gives
    }
    const float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) / 3 + 709921077u);
    const float cube = y * y * y;
    const float root = y * (cube + 2 * magnitude) / (2 * cube + magnitude);
    return x < 0 ? -root : root;
}

/// OKLab of a linear-light colour. Negative light (an error carried past black) keeps its sign
/// through the cube root, so such a target lies beyond black rather than on it.
inline Oklab oklabOf(const LinearRgb& c) {
    const float l = 0.4122214708f * c.red + 0.5363325363f * c.green + 0.0514459929f * c.blue;
    const float m = 0.2119034982f * c.red + 0.6806995451f * c.green + 0.1073969566f * c.blue;
    const float s = 0.0883024619f * c.red + 0.2817188376f * c.green + 0.6299787005f * c.blue;
    const float lc = cubeRoot(l);
    const float mc = cubeRoot(m);
    const float sc = cubeRoot(s);
    return {0.2104542553f * lc + 0.7936177850f * mc - 0.0040720468f * sc,
            1.9779984951f * lc - 2.4285922050f * mc + 0.4505937099f * sc,
            0.0259040371f * lc + 0.7827717662f * mc - 0.8086757660f * sc};
}

inline float squaredDistance(const Oklab& p, const Oklab& q) {
    const float dl = p.l - q.l;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

/// How much a difference in a and b counts against the same difference in lightness, seen
/// near a colour like `c`. OKLab's a and b run about four times shorter than CIELAB's against
/// lightness (sixteen times, squared); CIEDE2000 further divides lightness differences away
/// from middle grey by up to 1.7, which photos, with their many dark and light areas, make
/// about double on the whole; and it divides chroma differences by 1 + 0.045 C*. So a tint on a
/// grey counts about thirty-two times a lightness step of the same size (squared), while
/// between two strong colours the two count about alike.
inline float chromaWeight(const Oklab& c) {
    const float scale = 1 + 18 * std::sqrt(c.a * c.a + c.b * c.b);
    return 32 / (scale * scale);
}

/// The squared distance of `candidate` from `target`, whose `chromaWeight` is `weight`.
inline float seenDistance(const Oklab& target, float weight, const Oklab& candidate) {
    const float dl = target.l - candidate.l;
    const float da = target.a - candidate.a;
    const float db = target.b - candidate.b;
    return dl * dl + weight * (da * da + db * db);
}

} // namespace tarvelo
