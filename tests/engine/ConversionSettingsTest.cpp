/*
 * Checks the 288-byte settings record in several ways. It checks the default record's known
 * fields, and a hand-built golden record at every field offset in both directions. It checks
 * byte-for-byte round trips including reserved bytes, and saving and loading through files. It
 * checks that defaults are kept for a missing, empty or short file, that range rules are applied
 * on load, and that a failed save leaves the earlier file and folder untouched. It also checks the
 * mapping between 8-bit values and three-bit colour levels.
 */
#include "engine/ColourLevels.h"
#include "engine/ConversionSettings.h"
#include "engine/ByteOrder.h"
#include "support/BmpBuilder.h"
#include "support/FileFaultGuard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tarvelo {
namespace {

using testing::TemporaryFolder;

TEST(ConversionSettings, DefaultRecordBytes) {
    const SettingsBytes bytes = settingsToBytes(ConversionSettings{});
    EXPECT_EQ(readLe32(bytes, 0), 0u);        // SCREEN5
    EXPECT_EQ(bytes[8], 1);                   // error diffusion on
    EXPECT_EQ(readLe32(bytes, 16), 0x3EDC28F6u); // 0.43f
    EXPECT_EQ(readLe32(bytes, 216), 1u);      // palette joined
    EXPECT_EQ(bytes[220], 1);                 // automatic names
    EXPECT_EQ(readLe32(bytes, 224), 1u);      // algorithm 1
    EXPECT_EQ(bytes[228], 1);                 // J/K recalculation
    EXPECT_EQ(readLe32(bytes, 232), 2u);      // dither pattern 2
    EXPECT_EQ(readLe32(bytes, 236), 3u);      // preview and files
    // Entry 2 of the default palette: green 6, red 1, blue 1.
    EXPECT_EQ(readLe32(bytes, 24 + 24), 6u);
    EXPECT_EQ(readLe32(bytes, 28 + 24), 1u);
    EXPECT_EQ(readLe32(bytes, 32 + 24), 1u);
    // Entry 15: white.
    EXPECT_EQ(readLe32(bytes, 24 + 180), 7u);
    // Sums the default bytes at the encoder byte and at bytes of each reserved run. Each must be
    // zero, so one check fails if any of them is not.
    int nonZeroOutsideKnownFields = 0;
    for (std::size_t offset : {10u, 11u, 22u, 23u, 221u, 229u, 265u, 285u}) {
        nonZeroOutsideKnownFields += bytes[offset];
    }
    EXPECT_EQ(nonZeroOutsideKnownFields, 0);
}

/// Puts `value` little-endian at `offset` of a hand-built record.
void put32(SettingsBytes& bytes, std::size_t offset, std::uint32_t value) {
    // Stores the low byte first: 0x01020304 at offset 0 gives the bytes 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A record whose every field holds a value of its own, against the 288 bytes built by hand from
// the documented offsets, in both directions: a field read or written at a wrong offset, or two
// fields swapped, shows here.
TEST(ConversionSettings, GoldenRecordAtTheDocumentedOffsets) {
    ConversionSettings settings;
    settings.screenMode = 0x01020304;
    settings.cutOffError = 0x05060708;
    settings.errorDiffusion = 0x11;
    settings.interlace = 0x12;
    settings.encoder = 0x13;
    settings.reserved11 = {0x14};
    settings.colorSelectMode = 0x15161718;
    settings.diffusionCoefficient = 0.25f; // bit pattern 0x3E800000
    settings.allFixedPalette = 0x19;
    settings.resize = 0x1A;
    settings.reserved22 = {0x1B, 0x1C};
    for (std::int32_t k = 0; k < 16; ++k) {
        // Entry k holds 0x100k plus 1, 2 and 3. Entry 2, for example, is green 0x201, red 0x202
        // and blue 0x203, which differs from every other entry and channel, so a swapped entry or
        // channel shows.
        settings.palette[static_cast<std::size_t>(k)] = {
            .green = 0x100 * k + 1, .red = 0x100 * k + 2, .blue = 0x100 * k + 3};
    }
    settings.paletteOutput = 0x21222324;
    settings.autoFileName = 0x25;
    settings.reserved221 = {0x26, 0x27, 0x28};
    settings.naturalImageAlgorithm = 0x292A2B2C;
    settings.jkRecalc = 0x2D;
    settings.reserved229 = {0x2E, 0x2F, 0x30};
    settings.ditherPattern = 0x31323334;
    settings.outputTarget = 0x35363738;
    for (std::uint8_t k = 0; k < 16; ++k) {
        settings.paletteEntryMode[k] = static_cast<std::uint8_t>(0x40 + k);
    }
    settings.colorPrecision = 0x51525354;
    settings.ditherCombine = 0x55565758;
    settings.skipColorZero = 0x59;
    settings.reserved265 = {0x5A, 0x5B, 0x5C};
    settings.zeroMode = 0x61626364;
    settings.zeroColor = 0x00656667;
    settings.zeroX = -2; // 0xFFFFFFFE
    settings.zeroY = 0x71727374;
    settings.meshTile = 0x75;
    settings.reserved285 = {0x76, 0x77, 0x78};

    // Value-initialised. Every one of the 288 bytes is then set below, so the comparison covers
    // the whole record.
    SettingsBytes golden{};
    put32(golden, 0, 0x01020304);
    put32(golden, 4, 0x05060708);
    golden[8] = 0x11;
    golden[9] = 0x12;
    golden[10] = 0x13;
    golden[11] = 0x14;
    put32(golden, 12, 0x15161718);
    put32(golden, 16, 0x3E800000);
    golden[20] = 0x19;
    golden[21] = 0x1A;
    golden[22] = 0x1B;
    golden[23] = 0x1C;
    for (std::uint32_t k = 0; k < 16; ++k) { // entry k at 24 + 12k: green, red, blue
        put32(golden, 24 + 12 * k, 0x100 * k + 1);
        put32(golden, 28 + 12 * k, 0x100 * k + 2);
        put32(golden, 32 + 12 * k, 0x100 * k + 3);
    }
    put32(golden, 216, 0x21222324);
    golden[220] = 0x25;
    golden[221] = 0x26;
    golden[222] = 0x27;
    golden[223] = 0x28;
    put32(golden, 224, 0x292A2B2C);
    golden[228] = 0x2D;
    golden[229] = 0x2E;
    golden[230] = 0x2F;
    golden[231] = 0x30;
    put32(golden, 232, 0x31323334);
    put32(golden, 236, 0x35363738);
    for (std::size_t k = 0; k < 16; ++k) {
        golden[240 + k] = static_cast<std::uint8_t>(0x40 + k);
    }
    put32(golden, 256, 0x51525354);
    put32(golden, 260, 0x55565758);
    golden[264] = 0x59;
    golden[265] = 0x5A;
    golden[266] = 0x5B;
    golden[267] = 0x5C;
    put32(golden, 268, 0x61626364);
    put32(golden, 272, 0x00656667);
    put32(golden, 276, 0xFFFFFFFE);
    put32(golden, 280, 0x71727374);
    golden[284] = 0x75;
    golden[285] = 0x76;
    golden[286] = 0x77;
    golden[287] = 0x78;

    const SettingsBytes written = settingsToBytes(settings);
    // Compares byte by byte so the message names the first offset that differs. ASSERT stops there
    // instead of reporting every later byte.
    for (std::size_t i = 0; i < golden.size(); ++i) {
        ASSERT_EQ(written[i], golden[i]) << "first wrong byte written at offset " << i;
    }
    // The reverse direction: reading the golden bytes must rebuild every field, reserved bytes
    // included.
    EXPECT_EQ(settingsFromBytes(golden), settings);
}

TEST(ConversionSettings, EveryByteRoundTripsIncludingReserved) {
    // Byte i holds (7i + 3) mod 256, so offset 0 gets 3 and offset 1 gets 10. Offset 236 gets 119,
    // an outputTarget value outside the range that loading keeps. The exact round trip therefore
    // also shows that settingsFromBytes applies no range rules, unlike loadSettingsFile.
    SettingsBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    EXPECT_EQ(settingsToBytes(settingsFromBytes(bytes)), bytes);
}

TEST(ConversionSettings, SaveThenLoadGivesTheSameBytes) {
    TemporaryFolder folder;
    ConversionSettings settings;
    settings.screenMode = 4;
    settings.palette[7] = {1, 2, 3};
    settings.paletteEntryMode[3] = EntryFixed;
    settings.reserved221 = {9, 8, 7};
    settings.zeroX = -5;
    ASSERT_TRUE(saveSettingsFile(settings, folder.file("A.TVL")));
    // The saved file is exactly the record, with nothing before or after it.
    EXPECT_EQ(testing::readFile(folder.file("A.TVL")).size(), 288u);
    ConversionSettings loaded;
    ASSERT_TRUE(loadSettingsFile(loaded, folder.file("A.TVL")));
    EXPECT_EQ(settingsToBytes(loaded), settingsToBytes(settings));
}

TEST(ConversionSettings, MissingFileGivesDefaultsAndFalse) {
    ConversionSettings settings;
    settings.screenMode = 3;
    // A failed load still resets the target to defaults: the screenMode of 3 set beforehand does
    // not survive.
    EXPECT_FALSE(loadSettingsFile(settings, "/nonexistent/TARVELO.TVL"));
    EXPECT_EQ(settings, ConversionSettings{});
}

TEST(ConversionSettings, EmptyAndShortFilesKeepDefaultsForTheMissingTail) {
    TemporaryFolder folder;
    // An empty file counts as a successful load that changes nothing.
    testing::writeFile(folder.file("EMPTY.TVL"), {});
    ConversionSettings settings;
    EXPECT_TRUE(loadSettingsFile(settings, folder.file("EMPTY.TVL")));
    EXPECT_EQ(settings, ConversionSettings{});

    // Five bytes: bytes 0 to 3 give screenMode 4, and the lone byte 9 at offset 4 still gives
    // cutOffError 9 although the field's other three bytes are absent.
    testing::writeFile(folder.file("SHORT.TVL"), {4, 0, 0, 0, 9});
    EXPECT_TRUE(loadSettingsFile(settings, folder.file("SHORT.TVL")));
    EXPECT_EQ(settings.screenMode, 4u);
    EXPECT_EQ(settings.cutOffError, 9u);
    EXPECT_EQ(settings.errorDiffusion, 1); // default, not reached by the file
}

// One raw 32-bit value stored at an offset, and the value that offset must hold after loading.
struct NormaliseCase {
    std::size_t offset;
    std::uint32_t stored;
    std::uint32_t expected;
};

TEST(ConversionSettings, LoadNormalisesOutOfRangeFields) {
    // For example, outputTarget 6 loads as 2 and 4 as 1, and dither pattern 9 becomes 0 while 8
    // stays. In a modulo-5 field, 7 becomes 2. cutOffError saturates at 255, and a palette level
    // keeps only its low three bits, so 9 at offset 28 becomes 1.
    const NormaliseCase cases[] = {
        {236, 0, 1}, {236, 4, 1}, {236, 6, 2}, {236, 3, 3},  // outputTarget
        {232, 9, 0}, {232, 8, 8},                             // ditherPattern
        {12, 3, 1},                                           // colorSelectMode
        {224, 7, 2}, {0, 7, 2}, {256, 5, 0},                  // modulo 5 fields
        {216, 5, 1}, {260, 6, 2}, {268, 3, 0},                // masks and modulo 3
        {4, 0xFFFFFFFFu, 255}, {4, 256, 255}, {4, 255, 255},  // cutOffError
        {28, 9, 1}, {24, 0xFFFFFFFFu, 7},                     // palette levels, low three bits
    };
    TemporaryFolder folder;
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " value " << c.stored);
        // Starts from the default record each time, so only the one field under test is out of
        // range.
        SettingsBytes bytes = settingsToBytes(ConversionSettings{});
        writeLe32(bytes, c.offset, c.stored);
        testing::writeFile(folder.file("N.TVL"), {bytes.begin(), bytes.end()});
        ConversionSettings settings;
        ASSERT_TRUE(loadSettingsFile(settings, folder.file("N.TVL")));
        // Reads the result back through settingsToBytes, so every case is checked at its own
        // offset whatever the field's type.
        EXPECT_EQ(readLe32(settingsToBytes(settings), c.offset), c.expected);
    }
}

TEST(ConversionSettings, LoadBringsTheCoefficientIntoRange) {
    struct Case {
        float stored;
        float expected;
    };
    // Values below 0 and NaN load as 0, and values above 0.5, infinity included, load as 0.5.
    // Values already in range are kept exactly.
    const Case cases[] = {{-0.1f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {0.7f, 0.5f},
                          {0.5f, 0.5f},
                          {0.033f, 0.033f},
                          {std::numeric_limits<float>::infinity(), 0.5f}};
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsBytes bytes = settingsToBytes(ConversionSettings{});
        writeLe32(bytes, 16, std::bit_cast<std::uint32_t>(c.stored));
        testing::writeFile(folder.file("F.TVL"), {bytes.begin(), bytes.end()});
        ConversionSettings settings;
        ASSERT_TRUE(loadSettingsFile(settings, folder.file("F.TVL")));
        // Bit patterns are compared because a NaN never equals itself, and in-range values must
        // come back bit for bit.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(settings.diffusionCoefficient),
                  std::bit_cast<std::uint32_t>(c.expected));
    }
}

TEST(ColourLevels, EightBitValuesGoBackToTheirLevels) {
    for (int level = 0; level < 8; ++level) {
        // levelOf8Bit must invert ThreeBitLevels for all eight levels.
        EXPECT_EQ(levelOf8Bit(ThreeBitLevels[static_cast<std::size_t>(level)]), level);
    }
    EXPECT_EQ(levelOf8Bit(50), 1);
    EXPECT_EQ(levelOf8Bit(0), 0);
    EXPECT_EQ(screen8Colour(0x1C), makeRgbPixel(255, 0, 0));
    EXPECT_EQ(screen8Colour(0x1F), makeRgbPixel(255, 0, 255));
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

TEST(ConversionSettings, FailedSaveIsSilentAndKeepsTheEarlierFile) {
    for (const testing::FileFaultCase& c : testing::FileFaultCases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.file("TARVELO.TVL");
        testing::writeFile(path, {1, 2, 3});
        ConversionSettings settings;
        {
            // The faults apply only while the guard lives, and each case gets a fresh folder
            // holding the earlier three-byte file.
            testing::FileFaultGuard guard(c.faults);
            EXPECT_FALSE(saveSettingsFile(settings, path));
        }
        EXPECT_EQ(testing::readFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
        // The folder must list only the target, so a temporary file left by the refused save fails
        // here.
        EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"TARVELO.TVL"});
    }
}

} // namespace
} // namespace tarvelo
