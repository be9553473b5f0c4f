#include "engine/PerceptualDither.h"

#include "engine/ColourLevels.h"
#include "engine/LinearDiffusion.h"
#include "engine/ZeroColour.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace tarvelo {

namespace {

// How the error is carried depends on what the colours can pay back. SCREEN8's colours fill the
// whole cube, so a target may run beyond black and white (by up to half the range): a dark
// area's error is then paid back in full instead of being lost at black, which would tint it.
// Sixteen palette colours span less than the cube; a target beyond them only piles up error that
// smears across the picture, so there it stays within the displayable range. Part of each
// error is let go, which calms the noise of the dither more than it costs in faithfulness: a
// tenth with a sparse palette, a twentieth with SCREEN8's close colours.
constexpr float Screen8Margin = 0.5f;
constexpr float Screen8ErrorShare = 0.95f;
constexpr float PaletteErrorShare = 0.9f;

struct LevelRange {
    int first = 0;
    int last = 0;
};

/// The levels of `levels` from one below the level under an 8-bit value to one above the level
/// over it, kept within the table.
template <std::size_t N> LevelRange levelsAround(const std::array<int, N>& levels, float value) {
    int above = 0;
    while (above + 1 < static_cast<int>(N) &&
           static_cast<float>(levels[static_cast<std::size_t>(above)]) < value) {
        ++above;
    }
    const int below =
        above > 0 && static_cast<float>(levels[static_cast<std::size_t>(above)]) > value ? above - 1
                                                                                         : above;
    return {std::max(below - 1, 0), std::min(above + 1, static_cast<int>(N) - 1)};
}

} // namespace

DotColour dotColourOf(RgbPixel rgb, std::uint8_t value) {
    DotColour colour;
    colour.rgb = rgb;
    colour.linear = linearOf(redOf(rgb), greenOf(rgb), blueOf(rgb));
    colour.lab = oklabOf(colour.linear);
    colour.value = value;
    return colour;
}

DotColourSet DotColourSet::forPalette(std::span<const RgbPixel> paletteColours,
                                      const ConversionSettings& settings) {
    std::vector<DotColour> colours;
    for (std::size_t k = 0; k < 16 && k < paletteColours.size(); ++k) {
        if ((k == 0 && settings.skipColorZero != 0) ||
            settings.paletteEntryMode[k] == EntryNotUsed) {
            continue;
        }
        colours.push_back(dotColourOf(paletteColours[k], static_cast<std::uint8_t>(k)));
    }
    return forColours(std::move(colours));
}

DotColourSet DotColourSet::forColours(std::vector<DotColour> colours) {
    DotColourSet set;
    set.m_colours = std::move(colours);
    if (set.m_colours.size() > 16) {
        set.m_colours.resize(16);
    }
    for (const DotColour& colour : set.m_colours) {
        set.m_l.push_back(colour.lab.l);
        set.m_a.push_back(colour.lab.a);
        set.m_b.push_back(colour.lab.b);
    }
    return set;
}

DotColourSet DotColourSet::forScreen8(bool skipColorZero) {
    DotColourSet set;
    set.m_screen8 = true;
    for (unsigned q = 0; q < 256; ++q) {
        set.m_colours.push_back(dotColourOf(screen8Colour(q), static_cast<std::uint8_t>(q)));
    }
    if (skipColorZero) {
        // Colour 0 stays in the table, so that index and colour number agree, but is never
        // taken: the search sees it as very far away. Its neighbours in the grid are always
        // candidates with it.
        set.m_colours[0].lab = {1.0e6f, 0, 0};
    }
    return set;
}

std::size_t DotColourSet::nearest(const LinearRgb& target, const Oklab& lab) const {
    if (m_screen8) {
        return nearestScreen8(target, lab);
    }
    const float weight = chromaWeight(lab);
    // All distances first, then the least: the first loop has no branch and runs on several
    // colours at a time. A palette has at most 16 colours.
    std::array<float, 16> distances{};
    const std::size_t count = std::min(m_colours.size(), distances.size());
    for (std::size_t n = 0; n < count; ++n) {
        const float dl = lab.l - m_l[n];
        const float da = lab.a - m_a[n];
        const float db = lab.b - m_b[n];
        distances[n] = dl * dl + weight * (da * da + db * db); // as `seenDistance`
    }
    std::size_t best = 0;
    for (std::size_t n = 1; n < count; ++n) {
        if (distances[n] < distances[best]) {
            best = n;
        }
    }
    return best;
}

// SCREEN8's colours form a grid of 8 x 8 x 4 levels, so the search looks at the levels around
// the target in each channel (the target held within the displayable range), widened by one
// level either way since near grey a tint weighs more than a lightness step: 64 candidates
// instead of 256. Within the displayable range this finds the full search's colour for all but
// about one target in a thousand, and then one nearly as near; a target carried beyond black or
// white keeps to the colours at the edge it ran past, which diffuses better than the far
// colours a full search would pick for it.
std::size_t DotColourSet::nearestScreen8(const LinearRgb& target, const Oklab& lab) const {
    const LevelRange reds = levelsAround(ThreeBitLevels, encoded8BitOf(target.red));
    const LevelRange greens = levelsAround(ThreeBitLevels, encoded8BitOf(target.green));
    const LevelRange blues = levelsAround(TwoBitLevels, encoded8BitOf(target.blue));
    const float weight = chromaWeight(lab);
    std::size_t best = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int green = greens.first; green <= greens.last; ++green) {
        for (int red = reds.first; red <= reds.last; ++red) {
            for (int blue = blues.first; blue <= blues.last; ++blue) {
                const auto q = static_cast<std::size_t>(green * 32 + red * 4 + blue);
                const float distance = seenDistance(lab, weight, m_colours[q].lab);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = q;
                }
            }
        }
    }
    return best;
}

bool ditherInLinearLight(std::span<const LinearRgb> source, std::int32_t width, std::int32_t lines,
                         const DotColourSet& colours, bool diffuse,
                         const ProgressCallback& progress, std::span<std::uint8_t> chosen) {
    const auto w = static_cast<std::size_t>(width);
    const float margin = colours.fillsTheCube() ? Screen8Margin : 0.0f;
    const float share = colours.fillsTheCube() ? Screen8ErrorShare : PaletteErrorShare;
    // Carried error of this line and the next, one spare entry at each end.
    std::vector<LinearRgb> current(w + 2);
    std::vector<LinearRgb> next(w + 2);
    for (std::int32_t y = 0; y < lines; ++y) {
        if (progress && !progress(static_cast<std::int32_t>(std::int64_t{y} * 100 / lines))) {
            return false;
        }
        // Serpentine: odd lines run right to left, so the error does not drift one way.
        const bool leftToRight = y % 2 == 0;
        std::fill(next.begin(), next.end(), LinearRgb{});
        for (std::size_t step = 0; step < w; ++step) {
            const std::size_t x = leftToRight ? step : w - 1 - step;
            const std::size_t n = static_cast<std::size_t>(y) * w + x;
            LinearRgb target = source[n];
            if (diffuse) {
                target = carriedTarget(target, current[x + 1], margin);
            }
            const std::size_t pick = colours.nearest(target, oklabOf(target));
            chosen[n] = static_cast<std::uint8_t>(pick);
            if (!diffuse) {
                continue;
            }
            const LinearRgb& shown = colours.colours()[pick].linear;
            const LinearRgb error{(target.red - shown.red) * share,
                                  (target.green - shown.green) * share,
                                  (target.blue - shown.blue) * share};
            spreadError(error, x, leftToRight, current, next);
        }
        std::swap(current, next);
    }
    return true;
}

bool encodePerceptualPaletteMode(std::span<const RgbPixel> picture, std::int32_t width,
                                 std::int32_t lines, std::span<std::uint8_t> output,
                                 const ConversionSettings& settings,
                                 const ProgressCallback& progress,
                                 std::span<const RgbPixel> paletteColours) {
    if (width < 0 || lines < 0) {
        return false;
    }
    const bool sixteenColours = settings.hasPaletteRegisters();
    const std::size_t dots = static_cast<std::size_t>(width) * static_cast<std::size_t>(lines);
    const std::size_t bytes = sixteenColours ? (dots + 1) / 2 : dots;
    if (picture.size() < dots || output.size() < bytes ||
        (sixteenColours && paletteColours.size() < 16)) {
        return false;
    }
    const DotColourSet colours = sixteenColours
                                     ? DotColourSet::forPalette(paletteColours, settings)
                                     : DotColourSet::forScreen8(settings.skipColorZero != 0);
    if (colours.empty()) {
        return false;
    }
    std::vector<std::uint8_t> chosen;
    std::vector<LinearRgb> linear;
    try {
        chosen.resize(dots);
        linear.resize(dots);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t n = 0; n < dots; ++n) {
        linear[n] = linearOf(redOf(picture[n]), greenOf(picture[n]), blueOf(picture[n]));
    }
    if (!ditherInLinearLight(linear, width, lines, colours, settings.errorDiffusion != 0, progress,
                             chosen)) {
        return false;
    }
    const bool zeroRule = settings.zeroMode != 0;
    const RgbPixel zeroKey = zeroKeyOf(settings);
    for (std::size_t n = 0; n < dots; ++n) {
        const DotColour& colour = colours.colours()[chosen[n]];
        // The zero rule looks at the chosen colour, as the specified encoder's does.
        const std::uint8_t value = zeroRule && colour.rgb == zeroKey ? 0 : colour.value;
        if (!sixteenColours) {
            output[n] = value;
        } else if (n % 2 == 0) {
            output[n / 2] = static_cast<std::uint8_t>(value << 4);
        } else {
            output[n / 2] = static_cast<std::uint8_t>(output[n / 2] | value);
        }
    }
    return true;
}

} // namespace tarvelo
