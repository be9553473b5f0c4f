/*
 * Each test builds ConversionSettings and a picture, and expectSameAsReference feeds both to
 * encodePaletteMode and to referencePaletteEncode, which get the same 16 palette colours and, when
 * tiles are on in a 16-colour mode, the same half-tone tiles. The reference bytes are computed
 * once per picture, then compared with two encoder runs, one allowing vector units and one
 * forbidding them. Pictures come from three sources: fixed small gradients, 400 seeded random
 * rounds and whole screens whose carried error runs away.
 */
#include "engine/PaletteModeEncoder.h"

#include "support/PaletteModeFixtures.h"
#include "support/SamePicture.h"
#include "support/VectorUnitsAllowed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tarvelo {
namespace {

// Whole pictures through the encoder and through the plain reference, byte for byte.

using testing::firstDifferingDot;
using testing::referencePaletteEncode;

// Starts from the default record with dither pattern and error diffusion switched off, so each
// test switches on only what it checks.
ConversionSettings plainSettings(std::uint32_t screenMode) {
    ConversionSettings settings;
    settings.screenMode = screenMode;
    settings.ditherPattern = 0;
    settings.errorDiffusion = 0;
    return settings;
}

/// A colourful picture that changes in every channel from dot to dot.
std::vector<RgbPixel> gradient(int width, int lines) {
    std::vector<RgbPixel> picture;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red climbs 0 to 255 along a line and green down the lines; max(…, 1) keeps a one-dot
            // width or single line from dividing by zero. For example, width 16 at x 15 gives 15 x
            // 255 / 15 = 255.
            picture.push_back(
                makeRgbPixel(static_cast<std::uint32_t>(x * 255 / std::max(width - 1, 1)),
                             static_cast<std::uint32_t>(y * 255 / std::max(lines - 1, 1)),
                             static_cast<std::uint32_t>((x * 37 + y * 91) % 256)));
        }
    }
    return picture;
}

std::vector<RgbPixel> coloursOf(const ConversionSettings& settings) {
    std::vector<RgbPixel> colours;
    // Always 16 colours, read entry by entry through paletteColour, whatever the screen mode.
    for (std::size_t k = 0; k < 16; ++k) {
        colours.push_back(settings.paletteColour(k));
    }
    return colours;
}

std::vector<HalfToneTile> tilesOf(const ConversionSettings& settings) {
    // buildHalfToneTiles fills a fixed-size list and returns how many entries are valid; only
    // those are copied. The third argument is true when entry 0 is not skipped.
    HalfToneTileList list{};
    const int count = buildHalfToneTiles(settings.palette, settings.paletteEntryMode,
                                         settings.skipColorZero == 0, list);
    return {list.begin(), list.begin() + count};
}

void expectSameAsReference(const std::vector<RgbPixel>& picture, int width, int lines,
                           const ConversionSettings& settings) {
    // Modes 0 and 1 pack two dots per byte; mode 2 stores one byte per dot.
    const bool sixteen = settings.screenMode <= 1;
    const std::vector<RgbPixel> colours = coloursOf(settings);
    // Tiles are built only for 16-colour modes with meshTile set; otherwise both encoders get an
    // empty list.
    const std::vector<HalfToneTile> tiles =
        sixteen && settings.meshTile != 0 ? tilesOf(settings) : std::vector<HalfToneTile>{};
    const std::size_t dots = static_cast<std::size_t>(width) * static_cast<std::size_t>(lines);
    const std::vector<std::uint8_t> expected =
        referencePaletteEncode(picture, width, lines, settings, colours, tiles);
    // The nearest-entry search has a vector form where the processor allows; both must agree.
    for (const bool vectors : {true, false}) {
        SCOPED_TRACE(vectors ? "vector units" : "plain loops");
        const testing::VectorUnitsAllowed use(vectors);
        // Sized as the encoder needs: in 16-colour modes an odd dot count rounds up, so 5 x 3 = 15
        // dots take 8 bytes.
        std::vector<std::uint8_t> actual(sixteen ? (dots + 1) / 2 : dots, 0);
        ASSERT_TRUE(
            encodePaletteMode(picture, width, lines, actual, settings, keepGoing, colours, tiles));
        // An empty string means no dot differs; the last argument tells firstDifferingDot how many
        // dots share a byte.
        EXPECT_EQ(firstDifferingDot(actual, expected, width, sixteen ? 2 : 1), "");
    }
}

TEST(PaletteModeEncoder, SmallPicturesWithDitherAndDiffusionMatchTheReference) {
    struct Case {
        const char* name;
        std::uint32_t screenMode;
        int width;
        int lines;
        std::uint32_t dither;
        std::uint32_t combine;
        bool mesh;
        float coefficient;
        std::uint32_t cutOff;
        bool skipZero;
    };
    const Case cases[] = {
        {"SCREEN5 16 x 4, default settings", 0, 16, 4, 2, 0, false, 0.43f, 0, false},
        {"SCREEN7 16 x 4, tiles, grains shifted down", 1, 16, 4, 5, 3, true, 0.5f, 2, true},
        {"SCREEN8 8 x 2, bricks shifted along", 2, 8, 2, 4, 2, false, 0.3f, 0, false},
        {"SCREEN8 8 x 2, half levels, same phase", 2, 8, 2, 1, 1, true, 0.43f, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionSettings settings = plainSettings(c.screenMode);
        // Every case diffuses error; dither, combine, tiles, coefficient, cut-off and entry-0
        // skipping vary per case.
        settings.errorDiffusion = 1;
        settings.ditherPattern = c.dither;
        settings.ditherCombine = c.combine;
        settings.meshTile = c.mesh ? 1 : 0;
        settings.diffusionCoefficient = c.coefficient;
        settings.cutOffError = c.cutOff;
        settings.skipColorZero = c.skipZero ? 1 : 0;
        expectSameAsReference(gradient(c.width, c.lines), c.width, c.lines, settings);
    }
}

TEST(PaletteModeEncoder, RandomPicturesAndSettingsMatchTheReference) {
    // The fixed seed makes every run draw the same 400 rounds; below(limit) yields 0 to limit - 1
    // by modulo.
    std::mt19937 random(20240611);
    const auto below = [&random](std::uint32_t limit) {
        return static_cast<std::uint32_t>(random() % limit);
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        ConversionSettings settings;
        settings.screenMode = below(3);
        settings.errorDiffusion = static_cast<std::uint8_t>(below(4) != 0);
        // Coefficients from 0 to 0.5 in steps of 0.001.
        settings.diffusionCoefficient = static_cast<float>(below(501)) * 0.001f;
        // A non-zero cut-off, from 0 to 39, is drawn in about one round in three.
        settings.cutOffError = below(3) == 0 ? below(40) : 0;
        settings.ditherPattern = below(9);
        settings.ditherCombine = below(4);
        settings.meshTile = static_cast<std::uint8_t>(below(2));
        settings.skipColorZero = static_cast<std::uint8_t>(below(2));
        settings.zeroMode = below(3);
        settings.colorPrecision = below(5);
        for (std::size_t k = 0; k < 16; ++k) {
            settings.palette[k] = {static_cast<std::int32_t>(below(8)),
                                   static_cast<std::int32_t>(below(8)),
                                   static_cast<std::int32_t>(below(8))};
            // About one entry in five gets entry mode 1.
            settings.paletteEntryMode[k] = static_cast<std::uint8_t>(below(5) == 0 ? 1 : 0);
        }
        // The zero colour is copied from one of the 16 entries.
        settings.zeroColor = settings.paletteColour(below(16));
        // Widths 1 to 20 and 1 to 6 lines give odd dot counts, which exercise half-filled last
        // bytes.
        const int width = static_cast<int>(1 + below(20));
        const int lines = static_cast<int>(1 + below(6));
        std::vector<RgbPixel> picture;
        for (int n = 0; n < width * lines; ++n) {
            // Only the low 24 bits are kept, one random byte per channel.
            picture.push_back(random() & 0xFFFFFFu);
        }
        expectSameAsReference(picture, width, lines, settings);
    }
}

TEST(PaletteModeEncoder, RunawayErrorsOnWholeScreensMatchTheReference) {
    // A picture the palette cannot follow (white on two dark entries) with the strongest normal
    // coefficient: the carried error runs into the 16-bit limits.
    ConversionSettings settings = plainSettings(0);
    settings.errorDiffusion = 1;
    settings.diffusionCoefficient = 0.5f;
    settings.ditherPattern = 1;
    // Only entries 3 and 9 stay usable.
    settings.paletteEntryMode.fill(EntryNotUsed);
    settings.paletteEntryMode[3] = EntryAutomatic;
    settings.paletteEntryMode[9] = EntryAutomatic;
    settings.palette[3] = {0, 1, 0};
    settings.palette[9] = {1, 0, 1};
    expectSameAsReference(std::vector<RgbPixel>(64 * 32, makeRgbPixel(255, 255, 255)), 64, 32,
                          settings);
    settings.diffusionCoefficient = 40.0f; // only a hand-made record: errors at the limits at once
    settings.meshTile = 1;
    expectSameAsReference(gradient(64, 32), 64, 32, settings);
}

} // namespace
} // namespace tarvelo
