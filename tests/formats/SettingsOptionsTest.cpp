/*
 * Checks the text options that map onto the fixed-size ConversionSettings record.
 * applySettingsOptions parses words onto a record, left to right, and returns an error string or
 * nothing. settingsToOptionWords and settingsToOptionLine print a record back as options.
 * settingsToBytes gives the raw record that tests compare, with firstDifference naming the first
 * mismatching byte. normaliseSettings is the clean-up a loaded record goes through. The round-trip
 * tests need printing, then applying to defaults, to rebuild that normalised record byte for byte.
 */
#include "formats/SettingsOptions.h"

#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Words = std::vector<std::string>;

// Joins words with single spaces for trace messages, with no leading space.
std::string joined(const Words& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

/// The first byte where two records differ, as text for a failure message.
std::string firstDifference(const ConversionSettings& a, const ConversionSettings& b) {
    // Compares the serialised bytes, not the fields. Reserved bytes and float bit patterns count
    // too.
    const SettingsBytes x = settingsToBytes(a);
    const SettingsBytes y = settingsToBytes(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i]) {
            return "byte " + std::to_string(i) + ": " + std::to_string(x[i]) + " vs " +
                   std::to_string(y[i]);
        }
    }
    return "none";
}

TEST(SettingsOptions, EachOptionSetsItsFields) {
    struct Case {
        Words words;
        // expected starts from a default record and sets by hand only what the options should
        // change. Everything else must stay at its default.
        std::function<void(ConversionSettings&)> expected; // applied to the defaults by hand
    };
    // Values map to small stored codes. Modes 5, 7, 8, 10/11 and 12 become 0 to 4. Precisions 24,
    // 21, 18, 15 and 12 become 0 to 4, so 21 gives 1 and 12 gives 4. Names match without regard to
    // case, and a later option overrides an earlier one.
    const Case cases[] = {
        {{"--mode", "5"}, [](auto&) {}},
        {{"--mode", "7"}, [](auto& s) { s.screenMode = 1; }},
        {{"--mode", "8"}, [](auto& s) { s.screenMode = 2; }},
        {{"--mode", "10"}, [](auto& s) { s.screenMode = 3; }},
        {{"--mode", "11"}, [](auto& s) { s.screenMode = 3; }},
        {{"--screen", "12"}, [](auto& s) { s.screenMode = 4; }},
        {{"--encoder", "perceptual"}, [](auto& s) { s.encoder = EncoderPerceptual; }},
        {{"--encoder", "perceptual", "--encoder", "Specified"}, [](auto&) {}},
        {{"--encoder", "知覚"}, [](auto& s) { s.encoder = EncoderPerceptual; }},
        {{"--interlace"}, [](auto& s) { s.interlace = 1; }},
        {{"--interlace", "--no-interlace"}, [](auto&) {}},
        {{"--resize"}, [](auto& s) { s.resize = 1; }},
        {{"--dither", "halftone"}, [](auto& s) { s.ditherPattern = 8; }},
        {{"--dither", "Brick"}, [](auto& s) { s.ditherPattern = 4; }},
        {{"--dither", "0"}, [](auto& s) { s.ditherPattern = 0; }},
        {{"--dither", "つぶつぶ模様"}, [](auto& s) { s.ditherPattern = 5; }},
        {{"--dither-combine", "y"}, [](auto& s) { s.ditherCombine = 3; }},
        {{"--diffusion", "0.25"}, [](auto& s) { s.diffusionCoefficient = 0.25f; }},
        {{"--no-diffusion"}, [](auto& s) { s.errorDiffusion = 0; }},
        {{"--no-diffusion", "--diffusion", "0.5"}, [](auto& s) { s.diffusionCoefficient = 0.5f; }},
        {{"--diffusion", "0"}, [](auto& s) { s.diffusionCoefficient = 0.0f; }},
        {{"--cut-off", "255"}, [](auto& s) { s.cutOffError = 255; }},
        {{"--precision", "12"}, [](auto& s) { s.colorPrecision = 4; }},
        {{"--precision", "21"}, [](auto& s) { s.colorPrecision = 1; }},
        {{"--algorithm", "ntsc-modified"}, [](auto& s) { s.naturalImageAlgorithm = 4; }},
        {{"--algorithm", "POWERFUL"}, [](auto& s) { s.naturalImageAlgorithm = 2; }},
        {{"--algorithm", "0"}, [](auto& s) { s.naturalImageAlgorithm = 0; }},
        {{"--no-jk-recalc"}, [](auto& s) { s.jkRecalc = 0; }},
        {{"--palette-output", "csv"}, [](auto& s) { s.paletteOutput = 3; }},
        {{"--palette-output", "none"}, [](auto& s) { s.paletteOutput = 0; }},
        {{"--palette-entry", "3=7,0,5"},
         [](auto& s) {
             // "3=7,0,5" is typed as R,G,B and makes the entry fixed. "0=auto:1,2,3" sets the
             // colour and leaves the entry automatic.
             s.paletteEntryMode[3] = EntryFixed;
             s.palette[3] = {.green = 0, .red = 7, .blue = 5};
         }},
        {{"--palette-entry", "15=unused"}, [](auto& s) { s.paletteEntryMode[15] = EntryNotUsed; }},
        {{"--palette-entry", "4=fixed"}, [](auto& s) { s.paletteEntryMode[4] = EntryFixed; }},
        {{"--palette-entry", "0=auto:1,2,3"},
         [](auto& s) { s.palette[0] = {.green = 2, .red = 1, .blue = 3}; }},
        {{"--palette-entry", "2=6,6,6", "--palette-entry", "2=auto"},
         [](auto& s) { s.palette[2] = {.green = 6, .red = 6, .blue = 6}; }},
        {{"--fixed-palette"}, [](auto& s) { s.allFixedPalette = 1; }},
        {{"--select", "frequent"}, [](auto& s) { s.colorSelectMode = 1; }},
        {{"--skip-colour-0"}, [](auto& s) { s.skipColorZero = 1; }},
        {{"--skip-color-0"}, [](auto& s) { s.skipColorZero = 1; }},
        {{"--tiles"}, [](auto& s) { s.meshTile = 1; }},
        // RRGGBB as typed; the record holds red in its low byte.
        {{"--zero-colour", "FF8001"},
         [](auto& s) {
             s.zeroMode = 1;
             // FF8001 as typed is red FF, green 80, blue 01. Stored with red in the low byte, that
             // gives 0x0180FF.
             s.zeroColor = 0x0180FFu;
         }},
        {{"--zero-color", "#00ff00"},
         [](auto& s) {
             s.zeroMode = 1;
             s.zeroColor = 0x00FF00u;
         }},
        {{"--zero-at", "-5,10000"},
         [](auto& s) {
             s.zeroMode = 2;
             s.zeroX = -5;
             s.zeroY = 10000;
         }},
        // Each zeroing option sets the mode and keeps what the others set.
        {{"--zero-colour", "102030", "--zero-at", "1,2", "--no-zero"},
         [](auto& s) {
             // zeroMode is left at its default: the final --no-zero resets only the mode, and the
             // colour and position from the earlier options remain.
             s.zeroColor = 0x302010u;
             s.zeroX = 1;
             s.zeroY = 2;
         }},
        {{"--output", "files"}, [](auto& s) { s.outputTarget = 1; }},
        {{"--output", "preview"}, [](auto& s) { s.outputTarget = 2; }},
        {{"--no-auto-file-name"}, [](auto& s) { s.autoFileName = 0; }},
        {{"--record-byte", "11=200"}, [](auto& s) { s.reserved11[0] = 200; }},
        {{"--record-byte", "8=7"}, [](auto& s) { s.errorDiffusion = 7; }},
        // A byte goes through the load's normalisation: screen mode 7 becomes SCREEN8.
        {{"--record-byte", "0=7"}, [](auto& s) { s.screenMode = 2; }},
        // Later options win.
        {{"--mode", "8", "--mode", "12"}, [](auto& s) { s.screenMode = 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        ConversionSettings settings;
        // No error string means every word was accepted.
        EXPECT_EQ(applySettingsOptions(settings, c.words), std::nullopt);
        ConversionSettings expected;
        c.expected(expected);
        // Compared as bytes so that any field the options should not have touched, including
        // reserved bytes, also shows up.
        EXPECT_EQ(settingsToBytes(settings), settingsToBytes(expected))
            << firstDifference(settings, expected);
    }
}

// Each error must begin with the option name and the offending value, and must mention the allowed
// values somewhere. The record must be left exactly as it was.
TEST(SettingsOptions, BadValuesNameTheOptionAndTheAllowedValuesAndChangeNothing) {
    struct Case {
        Words words;
        std::string errorStart;
        std::string allowed;
    };
    // The --bogus case expects an empty allowed text, which find locates at 0, so only its prefix
    // is checked.
    const Case cases[] = {
        {{"--mode", "6"}, "--mode: \"6\"", "5, 7, 8, 10, 11 or 12"},
        {{"--mode", ""}, "--mode: \"\"", "5, 7, 8, 10, 11 or 12"},
        {{"--encoder", "fast"}, "--encoder: \"fast\"", "specified, perceptual or 0..1"},
        {{"--dither", "9"}, "--dither: \"9\"", "halftone or 0..8"},
        {{"--dither", "-1"}, "--dither:", "0..8"},
        {{"--dither-combine", "z"}, "--dither-combine:", "rotate, same, x, y or 0..3"},
        {{"--diffusion", "0.51"}, "--diffusion: \"0.51\"", "0 to 0.5"},
        {{"--diffusion", "-0.1"}, "--diffusion:", "0 to 0.5"},
        {{"--diffusion", "nan"}, "--diffusion:", "0 to 0.5"},
        {{"--diffusion", "0.4x"}, "--diffusion:", "0 to 0.5"},
        {{"--cut-off", "256"}, "--cut-off: \"256\"", "0 to 255"},
        {{"--cut-off", "1.5"}, "--cut-off:", "0 to 255"},
        {{"--precision", "16"}, "--precision:", "24, 21, 18, 15 or 12"},
        {{"--algorithm", "5"}, "--algorithm:", "0..4"},
        {{"--palette-output", "joint"}, "--palette-output:", "none, joined, pl, csv or 0..3"},
        {{"--palette-entry", "16=auto"}, "--palette-entry:", "0..15"},
        {{"--palette-entry", "3=8,0,0"}, "--palette-entry:", "levels 0..7"},
        {{"--palette-entry", "3=1,2"}, "--palette-entry:", "K=R,G,B"},
        {{"--palette-entry", "3"}, "--palette-entry:", "K=auto"},
        {{"--palette-entry", "3=auto:"}, "--palette-entry:", "K=auto"},
        {{"--palette-entry", "3=sometimes"}, "--palette-entry:", "K=unused"},
        {{"--select", "most"}, "--select:", "spread, frequent or 0..1"},
        {{"--zero-colour", "FFF"}, "--zero-colour:", "RRGGBB"},
        {{"--zero-colour", "GG0000"}, "--zero-colour:", "RRGGBB"},
        {{"--zero-at", "1"}, "--zero-at:", "X,Y"},
        {{"--zero-at", "1,99999999999"}, "--zero-at:", "X,Y"},
        {{"--output", "3"}, "--output:", "files, preview or both"},
        {{"--record-byte", "288=0"}, "--record-byte:", "offset 0..287"},
        {{"--record-byte", "0=256"}, "--record-byte:", "value 0..255"},
        {{"--palette", "/nonexistent/x.pl5"},
         "--palette: /nonexistent/x.pl5 の読み込みに失敗しました。",
         "cannot read"},
        {{"--mode"}, "--mode needs a value", "5|7|8|10|11|12"},
        {{"--bogus"}, "unknown settings option --bogus", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        ConversionSettings settings;
        // A non-default mode in the starting record makes a reset to defaults show as a change.
        settings.screenMode = 2;
        const ConversionSettings before = settings;
        const std::optional<std::string> error = applySettingsOptions(settings, c.words);
        ASSERT_TRUE(error.has_value());
        // rfind with position 0 matches only at the start, so this checks a prefix.
        EXPECT_EQ(error->rfind(c.errorStart, 0), 0u) << *error;
        EXPECT_NE(error->find(c.allowed), std::string::npos) << *error;
        EXPECT_EQ(settings, before);
    }
}

TEST(SettingsOptions, PaletteFileSetsTheColoursAndKeepsTheModes) {
    testing::TemporaryFolder folder;
    // Entry 0: red 7, blue 5, green 3; entry 1: red 1, blue 2, green 6; the rest black.
    testing::writeFile(folder.file("p.pl5"), {0x75, 0x03, 0x12, 0x06});
    ConversionSettings settings;
    const Words words = {"--palette-entry",    "1=unused",        "--palette",
                         folder.file("p.pl5"), "--palette-entry", "2=1,1,1"};
    // Options apply in order. The file overwrites all 16 colours, and the later 2=1,1,1 overwrites
    // entry 2 again.
    ASSERT_EQ(applySettingsOptions(settings, words), std::nullopt);
    EXPECT_EQ(settings.palette[0], (PaletteEntry{.green = 3, .red = 7, .blue = 5}));
    EXPECT_EQ(settings.palette[1], (PaletteEntry{.green = 6, .red = 1, .blue = 2}));
    EXPECT_EQ(settings.palette[2], (PaletteEntry{.green = 1, .red = 1, .blue = 1}));
    EXPECT_EQ(settings.palette[15], (PaletteEntry{}));
    // Loading the file changes colours only. Entry 1 keeps the unused mode set before it, and
    // entry 0 stays automatic.
    EXPECT_EQ(settings.paletteEntryMode[1], EntryNotUsed);
    EXPECT_EQ(settings.paletteEntryMode[0], EntryAutomatic);
}

TEST(SettingsOptions, PrintedLines) {
    struct Case {
        std::function<void(ConversionSettings&)> change;
        std::string line;
    };
    // A default record prints as an empty line, so only fields that differ from the defaults
    // appear.
    const Case cases[] = {
        {[](auto&) {}, ""},
        {[](auto& s) {
             s.screenMode = 3;
             s.interlace = 1;
             s.resize = 1;
         },
         "--mode 10 --interlace --resize"},
        {[](auto& s) {
             s.screenMode = 4;
             s.encoder = EncoderPerceptual;
         },
         "--mode 12 --encoder perceptual"},
        {[](auto& s) { s.encoder = 7; }, "--record-byte 10=7"},
        {[](auto& s) { s.errorDiffusion = 0; }, "--no-diffusion"},
        {[](auto& s) {
             s.errorDiffusion = 0;
             s.diffusionCoefficient = 0.3f;
         },
         "--diffusion 0.3 --no-diffusion"},
        {[](auto& s) { s.diffusionCoefficient = -0.0f; }, "--diffusion -0"},
        {[](auto& s) { s.diffusionCoefficient = 0.001f * 33; }, "--diffusion 0.033"},
        {[](auto& s) {
             s.paletteEntryMode[1] = EntryFixed;
             s.palette[1] = {.green = 2, .red = 7, .blue = 0};
             s.palette[5] = {.green = 1, .red = 1, .blue = 1};
             s.paletteEntryMode[6] = EntryNotUsed;
         },
         "--palette-entry 1=7,2,0 --palette-entry 5=auto:1,1,1 --palette-entry 6=unused"},
        {[](auto& s) {
             // The zeroing option that matches the stored mode is printed last, because each
             // zeroing option sets the mode. Mode 2 ends with --zero-at, mode 1 with
             // --zero-colour.
             s.zeroMode = 2;
             s.zeroColor = 0x0000FFu;
             s.zeroX = 3;
         },
         "--zero-colour FF0000 --zero-at 3,0"},
        {[](auto& s) {
             s.zeroMode = 1;
             s.zeroColor = 0x0000FFu;
             s.zeroY = -1;
         },
         "--zero-at 0,-1 --zero-colour FF0000"},
        {[](auto& s) { s.zeroX = 9; }, "--zero-at 9,0 --no-zero"},
        {[](auto& s) {
             s.outputTarget = 1;
             s.autoFileName = 0;
             s.ditherPattern = 0;
             s.naturalImageAlgorithm = 4;
         },
         "--dither none --algorithm ntsc-modified --output files --no-auto-file-name"},
        {[](auto& s) {
             // Values with no option form fall back to --record-byte, in ascending offset.
             // Interlace 2 sits at offset 9, palette entry mode 0 at 240, and reserved285[2] at
             // 287.
             s.interlace = 2;
             s.reserved285[2] = 9;
             s.paletteEntryMode[0] = 5;
         },
         "--record-byte 9=2 --record-byte 240=5 --record-byte 287=9"},
    };
    for (const Case& c : cases) {
        ConversionSettings settings;
        c.change(settings);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(settingsToOptionLine(settings), c.line);
    }
}

// A record that never went through a load (the dialog's working copy, say) may hold values no
// file loads as; it is printed as it would load, never refused half-way.
TEST(SettingsOptions, RecordsOutOfRangePrintAsTheyWouldLoad) {
    ConversionSettings stray;
    // Values a load would not keep: colour levels outside 0..7, a cut-off above 255, mode 7 and a
    // coefficient above 0.5.
    stray.palette[3] = {.green = 9, .red = -1, .blue = 7};
    stray.cutOffError = 300;
    stray.screenMode = 7;
    stray.diffusionCoefficient = 0.9f;
    ConversionSettings loaded = stray;
    normaliseSettings(loaded);
    EXPECT_EQ(settingsToOptionLine(stray), settingsToOptionLine(loaded));
    ConversionSettings rebuilt;
    // Applying the printed words to a default record must give the normalised record, not the
    // stray one.
    ASSERT_EQ(applySettingsOptions(rebuilt, settingsToOptionWords(stray)), std::nullopt);
    EXPECT_EQ(settingsToBytes(rebuilt), settingsToBytes(loaded));
}

/// Applies the printed words to the defaults and compares byte for byte.
void expectRoundTrip(const ConversionSettings& record) {
    // Passes the words straight to the parser without joining them, so no quoting or splitting is
    // involved.
    const Words words = settingsToOptionWords(record);
    SCOPED_TRACE(joined(words));
    ConversionSettings rebuilt;
    ASSERT_EQ(applySettingsOptions(rebuilt, words), std::nullopt);
    EXPECT_EQ(settingsToBytes(rebuilt), settingsToBytes(record))
        << firstDifference(rebuilt, record);
}

TEST(SettingsOptions, PrintedOptionsRebuildEveryLoadableRecord) {
    // A fixed seed keeps every run on the same records, so a failure can be reproduced.
    std::mt19937 random(20240613);
    // Any 288 bytes, as a settings file can hold them, loaded as a file is.
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(SettingsRecordSize);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        // Random bytes are loaded and normalised just as a settings file is, so every value a file
        // can produce gets printed and re-parsed.
        ConversionSettings record = settingsFromBytes(bytes);
        normaliseSettings(record);
        expectRoundTrip(record);
    }
    // Records the program itself makes: flags 0 or 1, fields in range, no reserved bytes.
    // These need no --record-byte at all.
    auto pick = [&random](std::uint32_t count) {
        return static_cast<std::uint32_t>(random() % count);
    };
    for (int round = 0; round < 2000; ++round) {
        ConversionSettings s;
        s.screenMode = pick(5);
        s.cutOffError = pick(3) == 0 ? pick(256) : 0;
        s.errorDiffusion = static_cast<std::uint8_t>(pick(2));
        s.interlace = static_cast<std::uint8_t>(pick(2));
        // Either a multiple of 0.001 from 0 to 0.5, or any bit pattern from 0 to 0x3F000000, the
        // IEEE-754 bits of 0.5f. This covers every non-negative float up to 0.5.
        s.diffusionCoefficient = pick(2) == 0 ? static_cast<float>(pick(501)) * 0.001f
                                              : std::bit_cast<float>(pick(0x3F000001u));
        s.resize = static_cast<std::uint8_t>(pick(2));
        for (std::size_t k = 0; k < 16; ++k) {
            s.paletteEntryMode[k] = static_cast<std::uint8_t>(pick(3));
            if (pick(2) == 0) {
                s.palette[k] = {static_cast<std::int32_t>(pick(8)),
                                static_cast<std::int32_t>(pick(8)),
                                static_cast<std::int32_t>(pick(8))};
            }
        }
        s.paletteOutput = pick(4);
        s.autoFileName = static_cast<std::uint8_t>(pick(2));
        s.naturalImageAlgorithm = pick(5);
        s.jkRecalc = static_cast<std::uint8_t>(pick(2));
        s.ditherPattern = pick(9);
        // Output target 1 to 3; 0 is never picked here.
        s.outputTarget = 1 + pick(3);
        s.colorPrecision = pick(5);
        s.ditherCombine = pick(4);
        s.skipColorZero = static_cast<std::uint8_t>(pick(2));
        s.zeroMode = pick(3);
        // A 24-bit colour, or 0.
        s.zeroColor = pick(2) == 0 ? 0 : pick(0x1000000u);
        s.zeroX = pick(2) == 0 ? 0 : static_cast<std::int32_t>(random());
        s.zeroY = pick(2) == 0 ? 0 : static_cast<std::int32_t>(random());
        s.meshTile = static_cast<std::uint8_t>(pick(2));
        // Normalised like a loaded record, so what is compared is what a load would hold.
        normaliseSettings(s);
        expectRoundTrip(s);
        // Records the program makes itself must print with named options only, never raw bytes.
        EXPECT_EQ(settingsToOptionLine(s).find("--record-byte"), std::string::npos);
    }
}

TEST(SettingsOptions, EveryOptionIsFoundByItsNameAndHasHelp) {
    for (const SettingsOption& option : settingsOptions()) {
        SCOPED_TRACE(std::string(option.name));
        // Lookup by name must return the same table entry, not an equal copy.
        EXPECT_EQ(findSettingsOption(option.name), &option);
        EXPECT_EQ(option.name.rfind("--", 0), 0u);
        EXPECT_FALSE(option.help.empty());
    }
    // --settings is not in the settings option table, so lookup returns null.
    EXPECT_EQ(findSettingsOption("--settings"), nullptr);
}

} // namespace
} // namespace tarvelo
