/*
 * Tests renderPreview, which draws the converted screen bytes of five modes onto a fixed-size
 * preview surface, and screenDotsOf, which reads one pixel per screen dot back. Most tests fill a
 * surface with a sentinel colour, render a hand-built or random byte buffer, and compare pixels
 * against values the test works out itself. expectedPixel is the independent model for the layout,
 * and the hand-worked tables pin the actual colours. The surface must be PreviewWidth x
 * PreviewHeight, stored row after row, and the buffer size depends on mode and interlace.
 */
#include "engine/PreviewRenderer.h"

#include "engine/ColourLevels.h"
#include "support/SamePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

// Sentinel fill: any pixel still holding it after a render was never written. The tests that
// expect nothing drawn rely on this.
constexpr RgbPixel Untouched = 0x00ABCDEFu;

using Surface = std::vector<RgbPixel>;

Surface freshSurface() {
    // The surface is filled with Untouched so that gaps in the drawing show up as sentinel pixels
    // rather than as zero, which is a real colour (black).
    return Surface(static_cast<std::size_t>(PreviewWidth) * PreviewHeight, Untouched);
}

RgbPixel pixelAt(const Surface& surface, int x, int row) {
    // The surface is row-major, so pixel (x, row) sits at row x PreviewWidth + x.
    return surface[static_cast<std::size_t>(row) * PreviewWidth + x];
}

ConversionSettings settingsFor(std::uint32_t mode, bool interlace) {
    ConversionSettings settings;
    settings.screenMode = mode;
    settings.interlace = interlace ? 1 : 0;
    return settings;
}

std::size_t bufferSize(std::uint32_t mode, bool interlace) {
    // Mode 0 packs 128 bytes per line and the others 256. There are 212 lines, or 424 when
    // interlaced. For example, mode 0 interlaced needs 128 x 424 = 54272 bytes.
    return (mode == 0 ? 128u : 256u) * (interlace ? 424u : 212u);
}

/// Five bits of a YJK channel to 8 bits as the preview shows them: clamp to 0..31, then
/// v x 255 / 31.
std::uint32_t yjkChannel(int v) {
    v = v < 0 ? 0 : (v > 31 ? 31 : v);
    return static_cast<std::uint32_t>(v * 255 / 31);
}

/// What surface pixel (x, row) must show, worked out from the position: which line, which dot,
/// which byte and which bits of it. Palette and SCREEN8 colours come from the level tables; the
/// YJK colour is the renderer's own formula written again, so for the YJK modes this checks the
/// layout only (which bytes and bits make a pixel). The YJK formula itself is checked by the
/// hand-worked groups of YjkGroupsDecodeToTheKnownColours.
RgbPixel expectedPixel(const std::vector<std::uint8_t>& bytes, const ConversionSettings& settings,
                       int x, int row) {
    const int line = settings.interlace != 0 ? row : row / 2;
    const auto paletteColour = [&settings](int entry) {
        const PaletteEntry& e = settings.palette[static_cast<std::size_t>(entry)];
        // Masking with 7 keeps only the low three bits, so stray levels such as 15 or -1 still
        // index the table and come out as 7.
        return makeRgbPixel(ThreeBitLevels[e.red & 7], ThreeBitLevels[e.green & 7],
                            ThreeBitLevels[e.blue & 7]);
    };
    switch (settings.screenMode) {
    case 0: { // 256 dots, two per byte, high nibble on the left
        // Each SCREEN5 dot is two pixels wide and each byte holds two dots. For x = 5, that gives
        // dot 2, byte 1 of the line and its high nibble.
        const int dot = x / 2;
        const std::uint8_t b = bytes[line * 128 + dot / 2];
        return paletteColour(dot % 2 == 0 ? b >> 4 : b & 15);
    }
    case 1: { // 512 dots, two per byte
        const std::uint8_t b = bytes[line * 256 + x / 2];
        return paletteColour(x % 2 == 0 ? b >> 4 : b & 15);
    }
    case 2: {
        // Byte bits 2 to 4 give red, bits 5 to 7 give green and bits 0 to 1 give blue. For
        // example, 0x49 has red 2 and green 2, giving 72, and blue 1, giving 85.
        const std::uint8_t b = bytes[line * 256 + x / 2];
        return makeRgbPixel(ThreeBitLevels[(b >> 2) & 7], ThreeBitLevels[b >> 5],
                            TwoBitLevels[b & 3]);
    }
    default: { // YJK: four dots per group of four bytes
        const int dot = x / 2;
        // Groups start on multiples of four dots, so dot 6 reads bytes 4 to 7 of its line.
        const std::uint8_t* group = &bytes[line * 256 + dot / 4 * 4];
        // K's six bits are split across the low three bits of the first two bytes, with byte 1
        // holding the high half. J is split the same way over bytes 2 and 3.
        int k = (group[1] & 7) << 3 | (group[0] & 7);
        int j = (group[3] & 7) << 3 | (group[2] & 7);
        // This treats the six bits as two's complement: 36 becomes -28, and 31 stays 31.
        k = k >= 32 ? k - 64 : k;
        j = j >= 32 ? j - 64 : j;
        // Y is the top five bits of the dot's own byte, so each of the four dots can differ in
        // brightness while sharing J and K.
        const int y = group[dot % 4] >> 3;
        // C++ integer division truncates toward zero, which is the rounding the renderer's results
        // are checked against. Any overshoot past 31 is clamped in yjkChannel.
        const int blue = ((5 * y - k) / 2 - j) / 2;
        return makeRgbPixel(yjkChannel(y + j), yjkChannel(y + k), yjkChannel(blue));
    }
    }
}

TEST(RenderPreview, EveryModeDrawsEveryPixelFromItsDot) {
    // The fixed seed makes the random palettes and bytes the same on every run, so a failure can
    // be reproduced.
    std::mt19937 random(1985);
    for (std::uint32_t mode = 0; mode <= 4; ++mode) {
        for (const bool interlace : {false, true}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (interlace ? " interlaced" : ""));
            ConversionSettings settings = settingsFor(mode, interlace);
            for (PaletteEntry& entry : settings.palette) {
                entry = {static_cast<std::int32_t>(random() % 8),
                         static_cast<std::int32_t>(random() % 8),
                         static_cast<std::int32_t>(random() % 8)};
            }
            std::vector<std::uint8_t> bytes(bufferSize(mode, interlace));
            for (std::uint8_t& b : bytes) {
                b = static_cast<std::uint8_t>(random());
            }
            Surface surface = freshSurface();
            renderPreview(bytes, surface, settings);
            Surface expected;
            for (int row = 0; row < PreviewHeight; ++row) {
                for (int x = 0; x < PreviewWidth; ++x) {
                    expected.push_back(expectedPixel(bytes, settings, x, row));
                }
            }
            // An empty string from firstDifferingDot means every pixel matched. Otherwise it names
            // the first mismatch.
            EXPECT_EQ(testing::firstDifferingDot(surface, expected, PreviewWidth), "");
        }
    }
}

TEST(RenderPreview, DotSizesFollowTheModeAndInterlace) {
    ConversionSettings settings = settingsFor(0, false);
    settings.palette[1] = {7, 0, 0}; // green
    settings.palette[2] = {0, 7, 0}; // red
    std::vector<std::uint8_t> bytes(bufferSize(0, false), 0);
    // 0x12 puts palette entry 1 in dot 0 (pixels 0 and 1) and entry 2 in dot 1 (pixels 2 and 3),
    // both on rows 0 and 1.
    bytes[0] = 0x12;
    Surface surface = freshSurface();
    renderPreview(bytes, surface, settings);
    // SCREEN5 without interlace: each dot is a 2 x 2 block, line 0 on rows 0 and 1.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(pixelAt(surface, 0, row), makeRgbPixel(0, 255, 0));
        EXPECT_EQ(pixelAt(surface, 1, row), makeRgbPixel(0, 255, 0));
        EXPECT_EQ(pixelAt(surface, 2, row), makeRgbPixel(255, 0, 0));
        EXPECT_EQ(pixelAt(surface, 3, row), makeRgbPixel(255, 0, 0));
    }
    EXPECT_EQ(pixelAt(surface, 0, 2), settings.paletteColour(0));

    // SCREEN7 interlaced: one pixel per dot, one row per line.
    settings = settingsFor(1, true);
    settings.palette[1] = {7, 0, 0};
    settings.palette[2] = {0, 7, 0};
    bytes.assign(bufferSize(1, true), 0);
    bytes[0] = 0x12;
    bytes[256] = 0x21;
    surface = freshSurface();
    renderPreview(bytes, surface, settings);
    EXPECT_EQ(pixelAt(surface, 0, 0), makeRgbPixel(0, 255, 0));
    EXPECT_EQ(pixelAt(surface, 1, 0), makeRgbPixel(255, 0, 0));
    EXPECT_EQ(pixelAt(surface, 2, 0), settings.paletteColour(0));
    EXPECT_EQ(pixelAt(surface, 0, 1), makeRgbPixel(255, 0, 0));
    EXPECT_EQ(pixelAt(surface, 1, 1), makeRgbPixel(0, 255, 0));
}

TEST(RenderPreview, YjkGroupsDecodeToTheKnownColours) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::array<std::uint8_t, 4> bytes;
        std::array<RgbPixel, 4> colours;
    };
    const RgbPixel white = makeRgbPixel(255, 255, 255);
    const Case cases[] = {
        // Y 28, K 3, J 3: blue ((140 - 3) / 2 - 3) / 2 = 32, clamped to 31.
        {"white", 4, {0xE3, 0xE0, 0xE3, 0xE0}, {white, white, white, white}},
        {"white in SCREEN10/11", 3, {0xE3, 0xE0, 0xE3, 0xE0}, {white, white, white, white}},
        // Y 0, J and K -32: blue ((0 + 32) / 2 + 32) / 2 = 24, 24 x 255 / 31 = 197.
        {"J and K -32",
         4,
         {0x00, 0x04, 0x00, 0x04},
         {makeRgbPixel(0, 0, 197), makeRgbPixel(0, 0, 197), makeRgbPixel(0, 0, 197),
          makeRgbPixel(0, 0, 197)}},
        // J = K = 0, Y 0, 10, 20, 31: red = green = Y; blue (5Y / 2) / 2 = 0, 12, 25, 38 (31).
        {"Y per dot",
         4,
         {0x00, 0x50, 0xA0, 0xF8},
         {makeRgbPixel(0, 0, 0), makeRgbPixel(82, 82, 98), makeRgbPixel(164, 164, 205), white}},
        // Y 1, K 6, J -2: (5 - 6) / 2 cuts to 0 (not -1), so blue is (0 + 2) / 2 = 1 -> 8.
        {"halvings cut toward zero",
         4,
         {0x0E, 0x08, 0x0E, 0x0F},
         {makeRgbPixel(0, 57, 8), makeRgbPixel(0, 57, 8), makeRgbPixel(0, 57, 8),
          makeRgbPixel(0, 57, 8)}},
        // Y 31, J = K = 31: blue ((155 - 31) / 2 - 31) / 2 = 15 -> 123.
        {"J and K 31",
         4,
         {0xFF, 0xFB, 0xFF, 0xFB},
         {makeRgbPixel(255, 255, 123), makeRgbPixel(255, 255, 123), makeRgbPixel(255, 255, 123),
          makeRgbPixel(255, 255, 123)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes(bufferSize(c.mode, false), 0);
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin());
        Surface surface = freshSurface();
        renderPreview(bytes, surface, settingsFor(c.mode, false));
        for (int dot = 0; dot < 4; ++dot) {
            for (int x = 2 * dot; x < 2 * dot + 2; ++x) {
                EXPECT_EQ(pixelAt(surface, x, 0), c.colours[dot]) << "pixel " << x;
                EXPECT_EQ(pixelAt(surface, x, 1), c.colours[dot]) << "pixel " << x;
            }
        }
    }
}

TEST(RenderPreview, Screen8BytesDecodeToTheKnownColours) {
    struct Case {
        std::uint8_t byte;
        RgbPixel colour;
    };
    const Case cases[] = {
        {0x1C, makeRgbPixel(255, 0, 0)},     {0xE0, makeRgbPixel(0, 255, 0)},
        {0x03, makeRgbPixel(0, 0, 255)},     {0x49, makeRgbPixel(72, 72, 85)},
        {0xFF, makeRgbPixel(255, 255, 255)}, {0x00, makeRgbPixel(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte));
        std::vector<std::uint8_t> bytes(bufferSize(2, false), 0);
        // Byte 1 is SCREEN8 dot 1, which covers pixels 2 and 3 on rows 0 and 1. Pixel 4 belongs to
        // dot 2, whose byte is zero, so it stays black.
        bytes[1] = c.byte;
        Surface surface = freshSurface();
        renderPreview(bytes, surface, settingsFor(2, false));
        EXPECT_EQ(pixelAt(surface, 2, 0), c.colour);
        EXPECT_EQ(pixelAt(surface, 3, 1), c.colour);
        EXPECT_EQ(pixelAt(surface, 4, 0), 0u);
    }
}

TEST(RenderPreview, StrayPaletteLevelsKeepTheirLowBits) {
    ConversionSettings settings = settingsFor(1, false);
    settings.palette[0] = {15, 9, -1}; // green 7, red 1, blue 7 after keeping three bits
    const std::vector<std::uint8_t> bytes(bufferSize(1, false), 0);
    Surface surface = freshSurface();
    renderPreview(bytes, surface, settings);
    EXPECT_EQ(pixelAt(surface, 511, 423), makeRgbPixel(36, 255, 255));
}

TEST(RenderPreview, ShortBuffersAndUnknownModesDrawNothing) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        bool interlace;
        std::size_t size;
    };
    const Case cases[] = {
        {"SCREEN5 one byte short", 0, false, 128 * 212 - 1},
        {"SCREEN8 one byte short", 2, false, 256 * 212 - 1},
        {"SCREEN7 interlaced with 212 lines", 1, true, 256 * 212},
        {"SCREEN12 interlaced one byte short", 4, true, 256 * 424 - 1},
        {"empty", 3, false, 0},
        {"mode 5", 5, false, 256 * 424},
        {"mode 0xFFFFFFFF", 0xFFFFFFFFu, true, 256 * 424},
    };
    // Each case is either too short for its mode and interlace, or names a mode above 4. The
    // renderer must then leave every pixel at the sentinel rather than draw part of the picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes(c.size, 0x5A);
        Surface surface = freshSurface();
        renderPreview(bytes, surface, settingsFor(c.mode, c.interlace));
        EXPECT_TRUE(std::all_of(surface.begin(), surface.end(),
                                [](RgbPixel pixel) { return pixel == Untouched; }));
    }

    // A longer buffer than the mode needs is drawn from its start.
    const std::vector<std::uint8_t> longer(256 * 424 + 7, 0x1C);
    // Byte 0x1C is full red in SCREEN8, and the extra bytes past 256 x 212 are ignored.
    Surface surface = freshSurface();
    renderPreview(longer, surface, settingsFor(2, false));
    EXPECT_TRUE(std::all_of(surface.begin(), surface.end(),
                            [](RgbPixel pixel) { return pixel == makeRgbPixel(255, 0, 0); }));
}

TEST(PreviewRendererTest, ScreenDotsAreReadBackOnePixelEach) {
    struct Case {
        std::uint32_t mode;
        bool interlace;
        int stepX;
        int stepY;
    };
    const Case cases[] = {{0, false, 2, 2}, {1, false, 1, 2}, {1, true, 1, 1}, {4, true, 2, 1}};
    Surface surface = freshSurface();
    for (std::size_t n = 0; n < surface.size(); ++n) {
        // Each pixel holds its own index, so a read-back value shows exactly which surface
        // position it came from.
        surface[n] = static_cast<RgbPixel>(n);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.interlace ? " interlaced" : ""));
        const ConversionSettings settings = settingsFor(c.mode, c.interlace);
        const std::vector<RgbPixel> dots = screenDotsOf(surface, settings);
        const int width = PreviewWidth / c.stepX;
        // The dot count is the surface divided by the dot size. Mode 0 without interlace gives 256
        // x 212, and mode 1 interlaced gives 512 x 424.
        ASSERT_EQ(dots.size(), static_cast<std::size_t>(width * PreviewHeight / c.stepY));
        for (const int y : {0, 1, 100, PreviewHeight / c.stepY - 1}) {
            for (const int x : {0, 1, 77, width - 1}) {
                EXPECT_EQ(dots[static_cast<std::size_t>(y * width + x)],
                          pixelAt(surface, x * c.stepX, y * c.stepY));
            }
        }
    }
    // A span shorter than a full surface gives back no dots at all.
    EXPECT_TRUE(screenDotsOf(std::span(surface).first(100), settingsFor(0, false)).empty());
}

} // namespace
} // namespace tarvelo
