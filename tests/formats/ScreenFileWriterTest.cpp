/*
 * Checks how the screen-file writer names, lays out and saves converted picture data. Each test
 * builds line data whose bytes reveal their line, and a palette whose entries are easy to tell
 * apart. It calls writeScreenFiles or makeAutoFileName and compares the result against
 * expectedFile, a byte-for-byte model of the format. RecordingFeedback stands in for the host. It
 * answers save prompts from a queue (an empty optional cancels), may approve or refuse automatic
 * names, and records every prompt and message so tests can check both. FileFaultGuard injects
 * create, write or rename failures for the span of one call.
 */
#include "formats/ScreenFileWriter.h"

#include "support/FileFaultGuard.h"
#include "support/BmpBuilder.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using testing::FileFaultCase;
using testing::FileFaultCases;
using testing::FileFaultGuard;
using testing::RecordingFeedback;
using testing::TemporaryFolder;

// Length of the fixed file header that expectedFile emits: one marker byte, two zero bytes, a
// little-endian end address and two more zero bytes.
constexpr std::size_t Header = 7;

// Every line starts with its own number so that a swapped or repeated line shows; the rest is
// a pattern that differs from line to line.
std::vector<std::uint8_t> numberedLines(std::size_t bytesPerLine, std::size_t lines) {
    // One flat buffer holding all lines back to back, so line L starts at byte L * bytesPerLine,
    // as writeScreenFiles expects.
    std::vector<std::uint8_t> data(bytesPerLine * lines);
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t x = 0; x < bytesPerLine; ++x) {
            data[line * bytesPerLine + x] = static_cast<std::uint8_t>(line * 13 + x * 7 + 1);
        }
        data[line * bytesPerLine] = static_cast<std::uint8_t>(line & 0xFF);
        data[line * bytesPerLine + 1] = static_cast<std::uint8_t>(line >> 8);
    }
    return data;
}

// Builds settings that differ from the defaults only in mode, palette output and interlace, plus
// the palette below. autoFileName keeps its default, so tests using this helper get automatic
// names unless they clear it.
ConversionSettings settingsFor(std::uint32_t mode, std::uint32_t paletteOutput, bool interlace) {
    ConversionSettings settings;
    settings.screenMode = mode;
    settings.paletteOutput = paletteOutput;
    settings.interlace = interlace ? 1 : 0;
    // Gives each entry distinct red, green and blue levels in 0..7, so a swapped component shows
    // in the joined palette. For example, entry 3 is green 0, red 3, blue 1.
    for (std::int32_t i = 0; i < 16; ++i) {
        settings.palette[static_cast<std::size_t>(i)] = {
            .green = (i + 5) % 8, .red = i % 8, .blue = (i / 2) % 8};
    }
    return settings;
}

// Mode 0 uses 128 bytes per line and every other mode uses 256. Over 212 lines that is 27136 or
// 54272 bytes.
std::int32_t bytesPerLineOf(std::uint32_t mode) { return mode == 0 ? 128 : 256; }

/// The file as the line-by-line description has it: header, the chosen lines, and for a joined
/// palette zeros up to the palette table and the 16 register pairs.
std::vector<std::uint8_t>
expectedFile(const std::vector<std::uint8_t>& data, std::size_t bytesPerLine, std::size_t firstLine,
             std::size_t step, std::size_t lines, std::uint16_t endAddress,
             std::optional<std::size_t> paletteTable, const ConversionSettings& settings) {
    // Header model: marker byte, two zeros, end address low then high, two zeros. This is seven
    // bytes, matching Header.
    std::vector<std::uint8_t> out = {0xFE,
                                     0x00,
                                     0x00,
                                     static_cast<std::uint8_t>(endAddress & 0xFF),
                                     static_cast<std::uint8_t>(endAddress >> 8),
                                     0x00,
                                     0x00};
    // Takes lines firstLine, firstLine + step, and so on. A step of 2 picks the even or odd half
    // of an interlaced picture.
    for (std::size_t k = 0; k < lines; ++k) {
        const auto begin =
            data.begin() + static_cast<std::ptrdiff_t>((firstLine + k * step) * bytesPerLine);
        out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(bytesPerLine));
    }
    if (paletteTable) {
        // Pads with zeros from the end of the picture data up to the palette table's offset. The
        // offset is counted after the header, hence Header +.
        out.resize(Header + *paletteTable, 0);
        for (const PaletteEntry& e : settings.palette) {
            // Each register pair holds red in the high nibble and blue in the low one, then green
            // alone. Entry 3 from settingsFor gives 0x31 then 0x00.
            out.push_back(static_cast<std::uint8_t>(e.red * 16 + e.blue));
            out.push_back(static_cast<std::uint8_t>(e.green));
        }
    }
    return out;
}

void expectSameBytes(const std::vector<std::uint8_t>& actual,
                     const std::vector<std::uint8_t>& expected) {
    // ASSERT_EQ returns only from this helper, so the calling test goes on to its remaining checks
    // after a size mismatch.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Reports only the first mismatching byte instead of one failure per byte, which for a
        // shifted picture could be tens of thousands.
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << int(actual[i])
                          << " instead of " << int(expected[i]);
            return;
        }
    }
}

TEST(MakeAutoFileName, ReplacesOnlyTheExtensionOfTheFileName) {
    using V = ScreenFileVariant;
    // Each case gives a source path, a screen mode, a single-or-pair variant and whether the
    // palette is joined, plus the name expected. Single files take SC when joined and SR when not.
    // A pair uses S plus the mode character, then 1 for the even file or 0 for the odd one.
    struct Case {
        std::string source;
        std::uint32_t mode;
        V variant;
        bool joined;
        std::string expected;
    };
    // A folder name over 300 characters that contains a dot. The case checks that only the file
    // name's own extension is replaced and that long paths are not cut.
    const std::string longFolder = "/" + std::string(300, 'd') + ".x/";
    const Case cases[] = {
        {"PIC.BMP", 0, V::Single, true, "PIC.SC5"},
        {"PIC.BMP", 0, V::Single, false, "PIC.SR5"},
        {"PIC.BMP", 1, V::Single, true, "PIC.SC7"},
        {"PIC.BMP", 2, V::Single, true, "PIC.SC8"},
        {"PIC.BMP", 2, V::Single, false, "PIC.SR8"},
        {"PIC.BMP", 3, V::Single, true, "PIC.SCA"},
        {"PIC.BMP", 4, V::Single, false, "PIC.SRC"},
        // Pairs: even lines digit 1, odd lines digit 0; the palette choice does not show.
        {"PIC.BMP", 1, V::FirstOfPair, true, "PIC.S71"},
        {"PIC.BMP", 1, V::SecondOfPair, false, "PIC.S70"},
        {"PIC.BMP", 4, V::FirstOfPair, false, "PIC.SC1"},
        {"PIC.BMP", 3, V::SecondOfPair, true, "PIC.SA0"},
        {"/home/u/pic.tar.bmp", 0, V::Single, true, "/home/u/pic.tar.SC5"},
        {"C:\\A.B\\PIC.BMP", 0, V::Single, true, "C:\\A.B\\PIC.SC5"},
        // No extension of its own: the four characters are appended.
        {"C:\\A.B\\PIC", 0, V::Single, true, "C:\\A.B\\PIC.SC5"},
        {"/x/a.b/pic", 1, V::FirstOfPair, true, "/x/a.b/pic.S71"},
        {"PIC", 2, V::Single, false, "PIC.SR8"},
        {"/x/.pic", 3, V::Single, true, "/x/.pic.SCA"},
        {"/x/.pic.bmp", 3, V::Single, true, "/x/.pic.SCA"},
        {"/x/PIC.", 0, V::Single, true, "/x/PIC.SC5"},
        {longFolder + "PIC.BMP", 0, V::Single, false, longFolder + "PIC.SR5"},
        {"PIC.BMP", 9, V::Single, false, "PIC.SRX"},
    };
    for (const Case& c : cases) {
        // Trims the source to 40 characters so the long-folder case keeps the trace readable.
        SCOPED_TRACE(c.source.substr(0, 40) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(makeAutoFileName(c.source, c.mode, c.variant, c.joined), c.expected);
    }
}

TEST(WriteScreenFiles, SingleFileLayoutPerModeAndPaletteOutput) {
    // size is the whole file length. endAddress goes into header bytes 3 and 4. joinedPaletteAt is
    // the palette table offset after the header, when the palette is inside the file.
    // palettePrompts counts the separate palette-file prompts the writer should raise.
    struct Case {
        std::uint32_t mode;
        std::uint32_t paletteOutput;
        const char* name;
        std::size_t size;
        std::uint16_t endAddress;
        std::optional<std::size_t> joinedPaletteAt;
        std::size_t palettePrompts;
    };
    // Worked sizes: 30375 = 7 + 0x7680 (30336) + 32 palette bytes, and 64167 = 7 + 0xFA80 (64128)
    // + 32. Each end address is its palette offset plus 0x20. Modes 2 and up end at 0xD400 = 54272
    // = 256 * 212, with no palette. Separate palette prompts only appear in modes 0 and 1.
    const Case cases[] = {
        {0, 1, "PIC.SC5", 30375, 0x76A0, 0x7680, 0},
        // The end address covers the palette table even when the palette is not there.
        {0, 0, "PIC.SR5", 7 + 27136, 0x76A0, std::nullopt, 0},
        {0, 2, "PIC.SR5", 7 + 27136, 0x76A0, std::nullopt, 1},
        {1, 1, "PIC.SC7", 64167, 0xFAA0, 0xFA80, 0},
        {1, 3, "PIC.SR7", 7 + 54272, 0xFAA0, std::nullopt, 1},
        {2, 1, "PIC.SC8", 7 + 54272, 0xD400, std::nullopt, 0},
        {2, 2, "PIC.SR8", 7 + 54272, 0xD400, std::nullopt, 0},
        {3, 1, "PIC.SCA", 7 + 54272, 0xD400, std::nullopt, 0},
        {4, 3, "PIC.SRC", 7 + 54272, 0xD400, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" paletteOutput ") + std::to_string(c.paletteOutput));
        TemporaryFolder folder;
        // Feedback holds no queued answers here, so each palette prompt is cancelled and only the
        // screen file remains on disk.
        RecordingFeedback feedback; // palette prompts are cancelled
        const ConversionSettings settings = settingsFor(c.mode, c.paletteOutput, false);
        const std::int32_t bytesPerLine = bytesPerLineOf(c.mode);
        const std::vector<std::uint8_t> data =
            numberedLines(static_cast<std::size_t>(bytesPerLine), 212);
        const ScreenFilesResult result =
            writeScreenFiles(MessageOwner::MainWindow, folder.file("PIC.BMP"), data, bytesPerLine,
                             212, settings, feedback);

        EXPECT_EQ(result.outcome, ScreenFilesOutcome::Written);
        // writtenFiles holds full paths, and the folder holds exactly one file of the expected
        // name. No palette file and no leftover temporary may appear.
        EXPECT_EQ(result.writtenFiles, std::vector<std::string>{folder.file(c.name)});
        EXPECT_EQ(folder.fileNames(), std::vector<std::string>{c.name});
        const std::vector<std::uint8_t> file = testing::readFile(folder.file(c.name));
        EXPECT_EQ(file.size(), c.size);
        expectSameBytes(file, expectedFile(data, static_cast<std::size_t>(bytesPerLine), 0, 1, 212,
                                           c.endAddress, c.joinedPaletteAt, settings));
        // Counts prompts even though they were cancelled. This shows which mode and palette-output
        // pairs ask for a separate palette file at all.
        EXPECT_EQ(feedback.prompts.size(), c.palettePrompts);
        EXPECT_TRUE(feedback.messages.empty());
    }
}

TEST(WriteScreenFiles, InterlacedPairEvenLinesFirst) {
    // Pairs are named even first, then odd. Their end address and joined palette offset match the
    // single-file case of the same mode, because each half holds 212 lines.
    struct Case {
        std::uint32_t mode;
        std::uint32_t paletteOutput;
        const char* evenName;
        const char* oddName;
        std::uint16_t endAddress;
        std::optional<std::size_t> joinedPaletteAt;
    };
    const Case cases[] = {
        {1, 1, "PIC.S71", "PIC.S70", 0xFAA0, 0xFA80},
        {0, 0, "PIC.S51", "PIC.S50", 0x76A0, std::nullopt},
        {4, 1, "PIC.SC1", "PIC.SC0", 0xD400, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.evenName);
        TemporaryFolder folder;
        RecordingFeedback feedback;
        const ConversionSettings settings = settingsFor(c.mode, c.paletteOutput, true);
        const auto bytesPerLine = static_cast<std::size_t>(bytesPerLineOf(c.mode));
        // 424 lines of input, twice the 212 lines each output file holds.
        const std::vector<std::uint8_t> data = numberedLines(bytesPerLine, 424);
        const ScreenFilesResult result =
            writeScreenFiles(MessageOwner::MainWindow, folder.file("PIC.BMP"), data,
                             static_cast<std::int32_t>(bytesPerLine), 424, settings, feedback);

        EXPECT_EQ(result.outcome, ScreenFilesOutcome::Written);
        EXPECT_EQ(result.writtenFiles,
                  (std::vector<std::string>{folder.file(c.evenName), folder.file(c.oddName)}));
        // fileNames is compared in sorted order, which puts the odd name (ending 0) before the
        // even one. writtenFiles, by contrast, keeps write order.
        EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{c.oddName, c.evenName}));
        expectSameBytes(
            testing::readFile(folder.file(c.evenName)),
            expectedFile(data, bytesPerLine, 0, 2, 212, c.endAddress, c.joinedPaletteAt, settings));
        expectSameBytes(
            testing::readFile(folder.file(c.oddName)),
            expectedFile(data, bytesPerLine, 1, 2, 212, c.endAddress, c.joinedPaletteAt, settings));
        // Automatic names are in force, and palette output is 0 or 1, so the writer must not
        // prompt at all.
        EXPECT_TRUE(feedback.prompts.empty());
        EXPECT_TRUE(feedback.messages.empty());
    }
}

// Prompt titles the writer must use: one for a single file, one each for the even and odd halves
// of a pair, and one each for the two separate palette formats.
const std::string SingleTitle = "名前を付けて保存";
const std::string EvenTitle = "名前を付けて保存（偶数ライン）";
const std::string OddTitle = "名前を付けて保存（奇数ライン）";
const std::string GraphSaurusTitle = "名前を付けて保存(*.PL?形式)";
const std::string CsvTitle = "名前を付けて保存(CSV形式)";

// The file-type filters expected for each title. Each palette title has one filter of its own, and
// every screen title has two: the screen-file patterns plus a catch-all.
std::vector<std::pair<std::string, std::string>> expectedFilters(const std::string& title) {
    if (title == GraphSaurusTitle) {
        return {{"MSXﾊﾟﾚｯﾄﾌｧｲﾙ(*.PL5/*.PL7)", "*.PL5;*.PL7"}};
    }
    if (title == CsvTitle) {
        return {{"CSVﾌｧｲﾙ(*.CSV/*.TXT)", "*.CSV;*.TXT"}};
    }
    return {{"MSX画像ﾌｧｲﾙ(*.SC?/*.SR?)", "*.SC?;*.SR?"}, {"すべてのﾌｧｲﾙ(*.*)", "*.*"}};
}

TEST(WriteScreenFiles, PromptsTitlesFiltersAndCancelling) {
    // answers is the queue the feedback pops, one entry per prompt. titles lists the prompts
    // expected, in order. files lists what the writer reports as written.
    struct Case {
        const char* label;
        std::uint32_t mode;
        std::uint32_t paletteOutput;
        bool interlace;
        bool autoFileName;
        std::string sourceName;                          // empty: a picture without a path
        std::vector<std::optional<std::string>> answers; // names in the folder; nothing = cancel
        std::vector<std::string> titles;
        std::vector<std::string> files; // in the order written
        ScreenFilesOutcome outcome;
    };
    // First case: a mode 0 pair with separate palettes prompts even, palette, odd, palette. The
    // last answer cancels only the final palette prompt, and the outcome is still Written.
    const Case cases[] = {
        {"pair with Graph Saurus palettes",
         0,
         2,
         true,
         false,
         "PIC.BMP",
         {"EVEN.S51", "A.PL5", "ODD.S50", std::nullopt},
         {EvenTitle, GraphSaurusTitle, OddTitle, GraphSaurusTitle},
         {"EVEN.S51", "A.PL5", "ODD.S50"},
         // A cancelled palette prompt skips only the palette file.
         ScreenFilesOutcome::Written},
        {"single with CSV palette",
         1,
         3,
         false,
         false,
         "PIC.BMP",
         {"ONE.SR7", "P.CSV"},
         {SingleTitle, CsvTitle},
         {"ONE.SR7", "P.CSV"},
         ScreenFilesOutcome::Written},
        {"first of pair cancelled",
         0,
         1,
         true,
         false,
         "PIC.BMP",
         {std::nullopt},
         {EvenTitle},
         {},
         ScreenFilesOutcome::Cancelled},
        {"second of pair cancelled",
         1,
         2,
         true,
         false,
         "PIC.BMP",
         {"E.S71", std::nullopt, std::nullopt},
         {EvenTitle, GraphSaurusTitle, OddTitle},
         {"E.S71"},
         ScreenFilesOutcome::Cancelled},
        // No path to make a name from; a typed name gets no extension added.
        {"no source path",
         2,
         1,
         false,
         true,
         "",
         {"CLIP"},
         {SingleTitle},
         {"CLIP"},
         ScreenFilesOutcome::Written},
        {"no palette prompt for SCREEN12",
         4,
         2,
         false,
         false,
         "PIC.BMP",
         {"Y.SRC"},
         {SingleTitle},
         {"Y.SRC"},
         ScreenFilesOutcome::Written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TemporaryFolder folder;
        RecordingFeedback feedback;
        for (const std::optional<std::string>& answer : c.answers) {
            // Turns each answer name into a path inside the temporary folder. An empty optional
            // stays empty and cancels that prompt.
            feedback.answers.push_back(answer ? std::optional(folder.file(*answer)) : std::nullopt);
        }
        ConversionSettings settings = settingsFor(c.mode, c.paletteOutput, c.interlace);
        // Overrides settingsFor's default, so a case can ask for prompts (false) or for automatic
        // names (true).
        settings.autoFileName = c.autoFileName ? 1 : 0;
        const auto bytesPerLine = static_cast<std::size_t>(bytesPerLineOf(c.mode));
        const std::int32_t lines = c.interlace ? 424 : 212;
        const std::vector<std::uint8_t> data =
            numberedLines(bytesPerLine, static_cast<std::size_t>(lines));
        // An empty source stands for a picture with no path. The no-source-path case then gets a
        // prompt even though autoFileName is set.
        const std::string source = c.sourceName.empty() ? "" : folder.file(c.sourceName);
        const ScreenFilesResult result =
            writeScreenFiles(MessageOwner::ScriptWindow, source, data,
                             static_cast<std::int32_t>(bytesPerLine), lines, settings, feedback);

        // ASSERT stops this case when the prompt count is wrong, before the loop below indexes
        // past the expected titles.
        ASSERT_EQ(feedback.prompts.size(), c.titles.size());
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            const RecordingFeedback::Prompt& prompt = feedback.prompts[i];
            EXPECT_EQ(prompt.title, c.titles[i]);
            // The owner passed to writeScreenFiles must reach every prompt unchanged.
            EXPECT_EQ(prompt.owner, MessageOwner::ScriptWindow);
            std::vector<std::pair<std::string, std::string>> filters;
            for (const FileFilter& filter : prompt.filters) {
                filters.emplace_back(filter.description, filter.patterns);
            }
            EXPECT_EQ(filters, expectedFilters(prompt.title));
        }
        std::vector<std::string> written;
        std::vector<std::string> expectedFiles;
        for (const std::string& name : c.files) {
            written.push_back(folder.file(name));
            expectedFiles.push_back(name);
        }
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.writtenFiles, written);
        // Sorted because fileNames lists the folder in sorted order, while writtenFiles keeps
        // write order.
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(folder.fileNames(), expectedFiles);
        EXPECT_TRUE(feedback.messages.empty());
    }
}

// A palette file that fails to save still lets the second half of a pair be written. It only turns
// the final outcome into Failed.
TEST(WriteScreenFiles, FailedPaletteFileDoesNotStopThePair) {
    TemporaryFolder folder;
    RecordingFeedback feedback;
    // The second answer points into a subfolder that does not exist, so the palette file cannot be
    // created. The trailing empty answer cancels the odd half's palette prompt.
    feedback.answers = {folder.file("E.S51"), folder.file("missing/P.CSV"), folder.file("O.S50"),
                        std::nullopt};
    // Mode 0 with palette output 3, interlaced, and prompts instead of automatic names: four
    // prompts in all.
    ConversionSettings settings = settingsFor(0, 3, true);
    settings.autoFileName = 0;
    const std::vector<std::uint8_t> data = numberedLines(128, 424);
    const ScreenFilesResult result = writeScreenFiles(
        MessageOwner::MainWindow, folder.file("PIC.BMP"), data, 128, 424, settings, feedback);

    // Failed even though both screen files are on disk and listed. Only the palette file is
    // missing.
    EXPECT_EQ(result.outcome, ScreenFilesOutcome::Failed);
    EXPECT_EQ(result.writtenFiles,
              (std::vector<std::string>{folder.file("E.S51"), folder.file("O.S50")}));
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"E.S51", "O.S50"}));
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text, "書き込みに失敗しました。");
    // All four prompts were raised, which shows the writer carried on after the failed palette
    // write.
    EXPECT_EQ(feedback.prompts.size(), 4u);
}

// A file that cannot be created, a failed write and a failed rename each end the writer with a
// message and a failed result. The earlier file survives unchanged, no temporary is left, no
// palette prompt follows and the second file of a pair is not written.
TEST(WriteScreenFiles, FailuresKeepTheEarlierFileAndStopTheWriter) {
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd', 0};
    const std::vector<std::uint8_t> data = numberedLines(128, 424);
    for (const bool interlace : {false, true}) {
        for (const FileFaultCase& fault : FileFaultCases) {
            SCOPED_TRACE(::testing::Message() << fault.name << (interlace ? ", pair" : ", single"));
            TemporaryFolder folder;
            const std::string firstName = interlace ? "PIC.S51" : "PIC.SR5";
            // Pre-creates the automatic first name. With palette output 2, not joined, that is
            // PIC.SR5 for a single file and PIC.S51 for a pair.
            testing::writeFile(folder.file(firstName), earlier);
            RecordingFeedback feedback;
            const ConversionSettings settings = settingsFor(0, 2, interlace);
            ScreenFilesResult result;
            {
                // The guard is scoped to the call, so injected faults end before the checks below
                // read the folder.
                FileFaultGuard guard(fault.faults);
                result = writeScreenFiles(MessageOwner::MainWindow, folder.file("PIC.BMP"), data,
                                          128, interlace ? 424 : 212, settings, feedback);
            }
            // writtenFiles is empty because the very first file fails, in both single and pair
            // runs.
            EXPECT_EQ(result.outcome, ScreenFilesOutcome::Failed);
            EXPECT_TRUE(result.writtenFiles.empty());
            // The existing file must keep its old bytes after any of the faults, including a
            // failed rename.
            EXPECT_EQ(testing::readFile(folder.file(firstName)), earlier);
            // Only the original file may remain: no temporary and no odd half of a pair.
            EXPECT_EQ(folder.fileNames(), std::vector<std::string>{firstName});
            // Palette output 2 would prompt for a palette file after a successful screen file. No
            // prompt means the writer stopped at the failure.
            EXPECT_TRUE(feedback.prompts.empty());
            ASSERT_EQ(feedback.messages.size(), 1u);
            // A failed create names the path after a newline. Write and rename failures share one
            // fixed text.
            EXPECT_EQ(feedback.messages[0].text,
                      fault.createFails ? "ファイルを作成できません。\n" + folder.file(firstName)
                                        : "書き込みに失敗しました。");
            EXPECT_EQ(feedback.messages[0].caption, "Error");
            EXPECT_EQ(feedback.messages[0].owner, MessageOwner::MainWindow);
            EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
        }
    }
}

// Sizes the data cannot back are a caller's mistake: nothing is read past the data and nothing
// is written.
TEST(WriteScreenFiles, DataShorterThanClaimedWritesNothing) {
    // Each case claims more bytes than data holds, or gives a size that makes no sense.
    struct Case {
        const char* label;
        std::size_t dataSize;
        std::int32_t bytesPerLine;
        std::int32_t lines;
    };
    // Product beyond 32 bits: 0x10000 * 0x10000 is 2^32, which is 0 modulo 2^32, so a size check
    // done in 32-bit arithmetic would wrongly pass.
    const Case cases[] = {
        {"one byte short", 128 * 212 - 1, 128, 212},
        {"empty data", 0, 256, 212},
        {"negative lines", 128 * 212, 128, -212},
        {"negative line length", 128 * 212, -128, 212},
        {"product beyond 32 bits", 128 * 212, 0x10000, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TemporaryFolder folder;
        RecordingFeedback feedback;
        const std::vector<std::uint8_t> data(c.dataSize, 0x5A);
        const ScreenFilesResult result =
            writeScreenFiles(MessageOwner::MainWindow, folder.file("PIC.BMP"), data, c.bytesPerLine,
                             c.lines, settingsFor(0, 1, false), feedback);
        // The caller error is reported like a failed write: one message, no prompt and no file.
        EXPECT_EQ(result.outcome, ScreenFilesOutcome::Failed);
        EXPECT_TRUE(folder.fileNames().empty());
        EXPECT_TRUE(feedback.prompts.empty());
        ASSERT_EQ(feedback.messages.size(), 1u);
        EXPECT_EQ(feedback.messages[0].text, "書き込みに失敗しました。");
        EXPECT_EQ(feedback.messages[0].owner, MessageOwner::MainWindow);
    }
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

TEST(WriteScreenFiles, PromptsSuggestTheAutomaticNames) {
    // suggestions lists the path each prompt offers as its default, in prompt order.
    struct Case {
        std::uint32_t mode;
        std::uint32_t paletteOutput;
        bool interlace;
        std::vector<std::string> suggestions;
    };
    // Palette suggestions follow the mode (PL5 for mode 0, PL7 for mode 1). Both CSV prompts of a
    // pair suggest the same name. Mode 4 with a joined palette suggests SCC.
    const Case cases[] = {
        {1, 2, false, {"/p/PIC.SR7", "/p/PIC.PL7"}},
        {0, 2, false, {"/p/PIC.SR5", "/p/PIC.PL5"}},
        {0, 3, true, {"/p/PIC.S51", "/p/PIC.CSV", "/p/PIC.S50", "/p/PIC.CSV"}},
        {4, 1, false, {"/p/PIC.SCC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggestions.front());
        testing::RecordingFeedback feedback;
        ConversionSettings settings;
        settings.screenMode = c.mode;
        settings.paletteOutput = c.paletteOutput;
        settings.interlace = c.interlace ? 1 : 0;
        // With automatic names off, every file is prompted for, but each prompt still suggests the
        // name makeAutoFileName would give.
        settings.autoFileName = 0;
        testing::TemporaryFolder folder;
        // Answer the screen prompts with files in the folder and cancel the palette prompts.
        for (std::size_t i = 0; i < c.suggestions.size(); ++i) {
            // Screen suggestions contain ".S" and palette suggestions (.PL5, .PL7, .CSV) do not.
            // Screen prompts are answered with F0, F1 and so on in the folder, and palette prompts
            // are cancelled.
            const bool screenFile = c.suggestions[i].find(".S") != std::string::npos;
            feedback.answers.push_back(screenFile ? std::optional(folder.file("F" + std::to_string(i)))
                                                  : std::nullopt);
        }
        const std::int32_t lines = c.interlace ? 424 : 212;
        // 256 bytes per line is enough for both line lengths. For mode 0, which reads 128 per
        // line, the extra is simply never used.
        const std::vector<std::uint8_t> data(256 * static_cast<std::size_t>(lines));
        writeScreenFiles(MessageOwner::MainWindow, "/p/PIC.BMP", data, c.mode == 0 ? 128 : 256,
                         lines, settings, feedback);
        std::vector<std::string> suggestions;
        for (const auto& prompt : feedback.prompts) {
            suggestions.push_back(prompt.suggestedPath);
        }
        EXPECT_EQ(suggestions, c.suggestions);
    }
}

// A host that guards its files sees every automatic name before the file is made; refusing
// one skips it and stops the writer, as a cancelled prompt does.
TEST(WriteScreenFiles, AutomaticNamesAreApprovedFirst) {
    // Feedback that records every automatic name it is asked about and approves only the first
    // approvals of them.
    class Refusing : public RecordingFeedback {
    public:
        std::vector<std::string> asked;
        std::size_t approvals = 0;
        bool approveAutomaticName(std::string_view path) override {
            asked.emplace_back(path);
            // Approves the first approvals names asked and refuses every later one.
            return asked.size() <= approvals;
        }
    };
    // Worked counts for a mode 0 pair. With 0 approvals, PIC.S51 is asked and refused, and nothing
    // is written. With 1, PIC.S51 is written and PIC.S50 is asked and refused. With 2, both are
    // written. Names asked is therefore min(approvals + 1, 2).
    for (const std::size_t approvals : {0u, 1u, 2u}) {
        SCOPED_TRACE(approvals);
        TemporaryFolder folder;
        Refusing feedback;
        feedback.approvals = approvals;
        const ConversionSettings settings = settingsFor(0, 1, true);
        const std::vector<std::uint8_t> data = numberedLines(128, 424);
        writeScreenFiles(MessageOwner::MainWindow, folder.file("PIC.BMP"), data, 128, 424, settings,
                         feedback);
        const std::vector<std::string> all = {folder.file("PIC.S51"), folder.file("PIC.S50")};
        EXPECT_EQ(feedback.asked, std::vector<std::string>(all.begin(),
                                                           all.begin() + std::min<std::size_t>(approvals + 1, 2)));
        // Each approved name is written before the next is asked about. A refused one is never
        // created.
        EXPECT_EQ(folder.fileNames().size(), approvals);
        // A refusal ends the writer without any message, the same as a cancelled prompt.
        EXPECT_TRUE(feedback.messages.empty());
    }
}

} // namespace
} // namespace tarvelo
