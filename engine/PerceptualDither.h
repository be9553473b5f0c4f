#pragma once

#include "engine/ConversionSettings.h"
#include "engine/Oklab.h"
#include "engine/ProgressCallback.h"
#include "engine/RgbPixel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvelo {

/// A colour a dot may take, with the value stored for it (palette entry or SCREEN8 colour).
struct DotColour {
    RgbPixel rgb = 0;
    LinearRgb linear;
    Oklab lab;
    std::uint8_t value = 0;
};

DotColour dotColourOf(RgbPixel rgb, std::uint8_t value);

/// The colours a palette-mode picture may use and the search for the nearest of them in OKLab.
class DotColourSet {
public:
    /// The usable entries of a 16-entry palette: entry 0 is left out with `skipColorZero`, and
    /// every entry whose `paletteEntryMode` is "not used".
    static DotColourSet forPalette(std::span<const RgbPixel> paletteColours,
                                   const ConversionSettings& settings);
    /// Any list of up to 16 colours (a longer list is cut to its first 16).
    static DotColourSet forColours(std::vector<DotColour> colours);
    /// The 256 fixed SCREEN8 colours; colour 0 is left out with `skipColorZero`.
    static DotColourSet forScreen8(bool skipColorZero);

    bool empty() const { return m_colours.empty(); }
    /// True for the SCREEN8 colours, which reach every corner of the colour cube.
    bool fillsTheCube() const { return m_screen8; }
    const std::vector<DotColour>& colours() const { return m_colours; }
    /// Index (into `colours()`) of the colour nearest `target`, whose OKLab is `lab`.
    std::size_t nearest(const LinearRgb& target, const Oklab& lab) const;

private:
    std::size_t nearestScreen8(const LinearRgb& target, const Oklab& lab) const;

    std::vector<DotColour> m_colours;
    // The colours' OKLab once more, channel by channel, for a search the compiler can run on
    // several colours at once.
    std::vector<float> m_l;
    std::vector<float> m_a;
    std::vector<float> m_b;
    bool m_screen8 = false;
};

/// Chooses a colour of `colours` (not empty) for every dot of `source` (linear light, width x
/// lines, top line first) into `chosen` (indices into `colours.colours()`): the nearest colour
/// in OKLab to the dot plus the error carried to it. With `diffuse` the error, taken in linear
/// light, goes on to the neighbours (Floyd-Steinberg, lines walked alternately left to right and
/// right to left); with colours that fill the cube a target may run beyond black and white. The
/// callback (may be empty) hears y x 100 / lines before each line; false stops and returns false.
bool ditherInLinearLight(std::span<const LinearRgb> source, std::int32_t width, std::int32_t lines,
                         const DotColourSet& colours, bool diffuse,
                         const ProgressCallback& progress, std::span<std::uint8_t> chosen);

/// The perceptual encoder of SCREEN5, SCREEN7 (16 `paletteColours`) and SCREEN8 (the fixed
/// colours): output layout, `skipColorZero`, unused entries and the zero rule as the specified
/// palette-mode encoder keeps them; `errorDiffusion` off chooses the nearest colour alone. The
/// ordered dither, diffusion coefficient, cut-off and tile settings belong to the specified
/// encoder and are not read. Returns false, writing nothing, when width or lines is negative,
/// a span is too short, a SCREEN5/7 palette has no usable entry, or the callback asked to stop.
bool encodePerceptualPaletteMode(std::span<const RgbPixel> picture, std::int32_t width,
                                 std::int32_t lines, std::span<std::uint8_t> output,
                                 const ConversionSettings& settings,
                                 const ProgressCallback& progress,
                                 std::span<const RgbPixel> paletteColours);

} // namespace tarvelo
