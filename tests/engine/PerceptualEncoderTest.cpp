#include "engine/ColourLevels.h"
#include "engine/PaletteDetermination.h"
#include "engine/PaletteModeEncoder.h"
#include "engine/PerceptualDither.h"
#include "engine/PerceptualPalette.h"
#include "engine/PerceptualYjk.h"
#include "engine/PreviewRenderer.h"
#include "engine/QualityMetrics.h"
#include "engine/ScreenGeometry.h"
#include "engine/YjkDecode.h"
#include "engine/YjkEncoder.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using testing::RecordingFeedback;

ConversionSettings settingsFor(ScreenMode mode, std::uint8_t encoder = EncoderPerceptual) {
    ConversionSettings settings;
    settings.screenMode = static_cast<std::uint32_t>(mode);
    settings.encoder = encoder;
    return settings;
}

/// A picture with what photos have: smooth gradients of light and colour, a dark corner, a
/// near-neutral band and fine texture (a fixed seed, so every run sees the same dots).
std::vector<RgbPixel> photoLike(const ScreenGeometry& g) {
    std::mt19937 random(12345);
    std::vector<RgbPixel> dots;
    for (int y = 0; y < g.lines; ++y) {
        for (int x = 0; x < g.dotsPerLine; ++x) {
            const double u = static_cast<double>(x) / g.dotsPerLine;
            const double v = static_cast<double>(y) / g.lines;
            const double light = 0.15 + 0.75 * v;
            const double texture = static_cast<double>(random() % 21) - 10;
            const auto channel = [&](double value) {
                return static_cast<std::uint32_t>(std::clamp(value + texture, 0.0, 255.0));
            };
            const double tint = std::abs(u - 0.5) < 0.1 ? 0.0 : 60 * std::sin(6 * u + 3 * v);
            dots.push_back(makeRgbPixel(channel(255 * light + tint), channel(230 * light),
                                        channel(255 * light * (1 - u) - tint)));
        }
    }
    return dots;
}

/// What the MSX shows for encoded data.
std::vector<RgbPixel> shownDots(const std::vector<std::uint8_t>& encoded,
                                const ConversionSettings& settings) {
    std::vector<RgbPixel> surface(static_cast<std::size_t>(PreviewWidth) * PreviewHeight);
    renderPreview(encoded, surface, settings);
    return screenDotsOf(surface, settings);
}

/// Converts `picture` as the pipeline does with the record's encoder; `settings` receives the
/// palette chosen.
std::vector<std::uint8_t> convert(const std::vector<RgbPixel>& picture,
                                  ConversionSettings& settings) {
    const ScreenGeometry g = screenGeometryFor(settings);
    const bool perceptual = settings.encoder == EncoderPerceptual;
    RecordingFeedback feedback;
    PaletteColours palette;
    const bool fixed =
        perceptual ? determinePerceptualPalette(palette, settings, picture, g.dotsPerLine, g.lines,
                                                feedback)
                   : determinePalette(palette, settings, picture, g.dotsPerLine, g.lines, feedback);
    EXPECT_TRUE(fixed);
    const std::span<const RgbPixel> colours =
        std::span(palette.colours).first(static_cast<std::size_t>(palette.count));
    std::vector<std::uint8_t> encoded(picture.size());
    bool done = false;
    if (settings.mode() >= ScreenMode::Screen10_11) {
        done =
            perceptual
                ? encodePerceptualYjk(picture, g.dotsPerLine, g.lines, encoded, settings, keepGoing)
                : encodeYjk(picture, g.dotsPerLine, g.lines, encoded, settings, keepGoing);
    } else {
        done = perceptual ? encodePerceptualPaletteMode(picture, g.dotsPerLine, g.lines, encoded,
                                                        settings, keepGoing, colours)
                          : encodePaletteMode(picture, g.dotsPerLine, g.lines, encoded, settings,
                                              keepGoing, colours, {});
    }
    EXPECT_TRUE(done);
    return encoded;
}

double seenDifference(const std::vector<RgbPixel>& picture, ConversionSettings settings) {
    const std::vector<std::uint8_t> encoded = convert(picture, settings);
    const ScreenGeometry g = screenGeometryFor(settings);
    return measureQuality(picture, shownDots(encoded, settings), g.dotsPerLine, g.lines)
        ->meanDeltaE2000;
}

constexpr ScreenMode AllModes[] = {ScreenMode::Screen5, ScreenMode::Screen7, ScreenMode::Screen8,
                                   ScreenMode::Screen10_11, ScreenMode::Screen12};

TEST(PerceptualEncoderTest, SeenCloserThanTheSpecifiedEncodersInEveryMode) {
    // Sixteen colours leave a picture of so many hues far from its source whatever chooses
    // them; the fixed colours of SCREEN8 and the YJK modes gain most.
    struct Case {
        ScreenMode mode;
        double mostOfSpecified;
    };
    const Case cases[] = {{ScreenMode::Screen5, 0.92},
                          {ScreenMode::Screen7, 0.92},
                          {ScreenMode::Screen8, 0.5},
                          {ScreenMode::Screen10_11, 0.4},
                          {ScreenMode::Screen12, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)));
        const std::vector<RgbPixel> picture = photoLike(screenGeometryFor(settingsFor(c.mode)));
        const double specified = seenDifference(picture, settingsFor(c.mode, EncoderSpecified));
        const double perceptual = seenDifference(picture, settingsFor(c.mode));
        EXPECT_LT(perceptual, c.mostOfSpecified * specified) << specified << " -> " << perceptual;
    }
}

TEST(PerceptualEncoderTest, SameResultEveryTime) {
    for (const ScreenMode mode : AllModes) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
        ConversionSettings first = settingsFor(mode);
        ConversionSettings second = settingsFor(mode);
        const std::vector<RgbPixel> picture = photoLike(screenGeometryFor(first));
        EXPECT_EQ(convert(picture, first), convert(picture, second));
        EXPECT_EQ(first, second);
    }
}

/// The mean light of the dots in linear light, per channel.
LinearRgb meanLight(const std::vector<RgbPixel>& dots) {
    double red = 0;
    double green = 0;
    double blue = 0;
    for (const RgbPixel dot : dots) {
        const LinearRgb c = linearOf(redOf(dot), greenOf(dot), blueOf(dot));
        red += c.red;
        green += c.green;
        blue += c.blue;
    }
    const auto n = static_cast<double>(dots.size());
    return {static_cast<float>(red / n), static_cast<float>(green / n),
            static_cast<float>(blue / n)};
}

TEST(PerceptualEncoderTest, FlatColoursTheModeLacksAverageToTheirLight) {
    // Mixing happens in linear light: the dots of a flat area between two levels give back the
    // area's light (mixing the stored values would come out too dark), and a grey stays grey.
    struct Case {
        ScreenMode mode;
        RgbPixel colour;
    };
    const Case cases[] = {
        {ScreenMode::Screen8, makeRgbPixel(128, 128, 128)},
        {ScreenMode::Screen8, makeRgbPixel(200, 90, 40)},
        {ScreenMode::Screen12, makeRgbPixel(100, 100, 100)},
        {ScreenMode::Screen10_11, makeRgbPixel(60, 140, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " colour " +
                     std::to_string(c.colour));
        ConversionSettings settings = settingsFor(c.mode);
        const std::vector<RgbPixel> picture(256 * 212, c.colour);
        const LinearRgb shown = meanLight(shownDots(convert(picture, settings), settings));
        const LinearRgb wanted = linearOf(redOf(c.colour), greenOf(c.colour), blueOf(c.colour));
        EXPECT_NEAR(shown.red, wanted.red, 0.01f);
        EXPECT_NEAR(shown.green, wanted.green, 0.01f);
        EXPECT_NEAR(shown.blue, wanted.blue, 0.01f);
    }
}

TEST(PerceptualEncoderTest, ColoursTheModeHasStayFlatAndGreysNeutral) {
    // Every dot of a flat area the mode can show exactly takes that colour: no checkerboard of
    // two tints that only averages to it. YJK shows a neutral grey when J = K = Y / 7: Y 14 with
    // J = K = 2 gives 5-bit 16 in every channel.
    const RgbPixel yjkGrey = rgbOfYjkDot(decodeYjkDot(14, 2, 2));
    ASSERT_EQ(yjkGrey, makeRgbPixel(131, 131, 131));
    struct Case {
        ScreenMode mode;
        RgbPixel colour;
    };
    const Case cases[] = {
        {ScreenMode::Screen5, makeRgbPixel(145, 145, 145)},
        {ScreenMode::Screen7, makeRgbPixel(72, 182, 36)},
        {ScreenMode::Screen8, screen8Colour(0b01010110)},
        {ScreenMode::Screen8, makeRgbPixel(255, 255, 255)},
        {ScreenMode::Screen10_11, yjkGrey},
        {ScreenMode::Screen12, yjkGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " colour " +
                     std::to_string(c.colour));
        ConversionSettings settings = settingsFor(c.mode);
        const ScreenGeometry g = screenGeometryFor(settings);
        const std::vector<RgbPixel> picture(
            static_cast<std::size_t>(g.dotsPerLine) * static_cast<std::size_t>(g.lines), c.colour);
        const std::vector<RgbPixel> shown = shownDots(convert(picture, settings), settings);
        EXPECT_EQ(std::set<RgbPixel>(shown.begin(), shown.end()), std::set<RgbPixel>{c.colour});
    }
}

TEST(PerceptualEncoderTest, PaletteEntriesKeepTheirModes) {
    // Entry 0 skipped, entries 3 and 9 not used, entry 5 fixed to a colour the picture lacks.
    ConversionSettings settings = settingsFor(ScreenMode::Screen5);
    settings.skipColorZero = 1;
    settings.paletteEntryMode[3] = EntryNotUsed;
    settings.paletteEntryMode[9] = EntryNotUsed;
    settings.paletteEntryMode[5] = EntryFixed;
    settings.palette[5] = {.green = 0, .red = 7, .blue = 7};
    const ConversionSettings before = settings;
    const std::vector<std::uint8_t> encoded = convert(photoLike({256, 212}), settings);

    std::set<int> used;
    for (std::size_t n = 0; n < 256 * 212 / 2; ++n) {
        used.insert(encoded[n] >> 4);
        used.insert(encoded[n] & 15);
    }
    EXPECT_FALSE(used.count(0));
    EXPECT_FALSE(used.count(3));
    EXPECT_FALSE(used.count(9));
    EXPECT_EQ(settings.palette[5], before.palette[5]);
    EXPECT_EQ(settings.palette[0], before.palette[0]);
    EXPECT_EQ(settings.palette[3], before.palette[3]);
    // The automatic entries are twelve different colours, none the fixed one.
    std::set<RgbPixel> automatic;
    for (std::size_t k = 1; k < 16; ++k) {
        if (k != 3 && k != 5 && k != 9) {
            automatic.insert(settings.paletteColour(k));
        }
    }
    EXPECT_EQ(automatic.size(), 12u);
    EXPECT_FALSE(automatic.count(settings.paletteColour(5)));
}

TEST(PerceptualEncoderTest, ZeroColourIsLeftOutOfThePaletteAndStoredAsZero) {
    // Two usable entries, a picture mostly of the zero colour: both entries go to the picture's
    // other colours, and dots of a chosen colour equal to the zero colour are stored as 0.
    ConversionSettings settings = settingsFor(ScreenMode::Screen5);
    settings.paletteEntryMode.fill(EntryNotUsed);
    settings.paletteEntryMode[1] = EntryAutomatic;
    settings.paletteEntryMode[2] = EntryAutomatic;
    settings.zeroMode = 1;
    settings.zeroColor = makeRgbPixel(255, 255, 255);
    std::vector<RgbPixel> picture(256 * 212, settings.zeroColor);
    std::fill(picture.begin(), picture.begin() + 4000, makeRgbPixel(255, 0, 0));
    std::fill(picture.begin() + 4000, picture.begin() + 8000, makeRgbPixel(0, 0, 255));
    convert(picture, settings);
    EXPECT_EQ((std::set<RgbPixel>{settings.paletteColour(1), settings.paletteColour(2)}),
              (std::set<RgbPixel>{makeRgbPixel(255, 0, 0), makeRgbPixel(0, 0, 255)}));

    settings.paletteEntryMode[3] = EntryFixed;
    settings.palette[3] = {.green = 7, .red = 7, .blue = 7};
    PaletteColours colours;
    RecordingFeedback feedback;
    ASSERT_TRUE(determinePalette(colours, settings, picture, 256, 212, feedback));
    std::vector<std::uint8_t> encoded(256 * 212);
    ASSERT_TRUE(encodePerceptualPaletteMode(picture, 256, 212, encoded, settings, keepGoing,
                                            std::span(colours.colours).first(16)));
    EXPECT_EQ(encoded.back(), 0); // white, entry 3, stored as 0
    EXPECT_EQ(encoded.front() >> 4, settings.paletteColour(1) == picture.front() ? 1 : 2);
}

TEST(PerceptualEncoderTest, Screen8AndYjkKeepTheirStoredByteRules) {
    // SCREEN8 with skipColorZero never stores 0; YJK with zeroMode never stores a byte of 0
    // (the search knows the substitute's Y), and SCREEN10/11 keeps bit 3 (the attribute) clear.
    const std::vector<RgbPixel> black(256 * 212, 0);
    ConversionSettings screen8 = settingsFor(ScreenMode::Screen8);
    screen8.skipColorZero = 1;
    for (const std::uint8_t byte : convert(black, screen8)) {
        ASSERT_NE(byte, 0);
    }
    for (const ScreenMode mode : {ScreenMode::Screen10_11, ScreenMode::Screen12}) {
        ConversionSettings settings = settingsFor(mode);
        settings.zeroMode = 1;
        for (const std::uint8_t byte : convert(black, settings)) {
            ASSERT_NE(byte, 0);
        }
        ConversionSettings plain = settingsFor(mode);
        for (const std::uint8_t byte : convert(photoLike({256, 212}), plain)) {
            ASSERT_TRUE(mode == ScreenMode::Screen12 || (byte & 8) == 0);
        }
    }
}

TEST(PerceptualEncoderTest, RefusesWhatItCannotEncodeAndStopsWhenAsked) {
    const std::vector<RgbPixel> picture(256 * 212, makeRgbPixel(10, 20, 30));
    std::vector<std::uint8_t> output(256 * 212);
    const ConversionSettings yjk = settingsFor(ScreenMode::Screen12);
    const ConversionSettings screen8 = settingsFor(ScreenMode::Screen8);
    const ProgressCallback stopAtHalf = [](std::int32_t percent) { return percent < 50; };
    EXPECT_FALSE(encodePerceptualYjk(picture, 254, 212, output, yjk, keepGoing));
    EXPECT_FALSE(encodePerceptualYjk(picture, 256, 213, output, yjk, keepGoing));
    EXPECT_FALSE(encodePerceptualYjk(picture, 256, 212, output, screen8, keepGoing));
    EXPECT_FALSE(encodePerceptualYjk(picture, 256, 212, output, yjk, stopAtHalf));
    EXPECT_FALSE(encodePerceptualPaletteMode(picture, 256, 212, output, screen8, stopAtHalf, {}));
    EXPECT_FALSE(encodePerceptualPaletteMode(picture, -1, 212, output, screen8, keepGoing, {}));
    // SCREEN5 without 16 palette colours, or with every entry unused.
    ConversionSettings screen5 = settingsFor(ScreenMode::Screen5);
    const std::vector<RgbPixel> colours(16, 0);
    EXPECT_FALSE(encodePerceptualPaletteMode(picture, 256, 212, output, screen5, keepGoing,
                                             std::span(colours).first(15)));
    screen5.paletteEntryMode.fill(EntryNotUsed);
    EXPECT_FALSE(
        encodePerceptualPaletteMode(picture, 256, 212, output, screen5, keepGoing, colours));
    EXPECT_EQ(output, std::vector<std::uint8_t>(256 * 212, 0)); // nothing written
}

} // namespace
} // namespace tarvelo
