/*
 * End-to-end tests that start the tarvelo-cli program in a temporary folder through runCli and
 * check its exit status, its stdout and stderr, and the files it leaves behind, plus direct tests
 * of parseCliOptions and placeOfPosition. The exit statuses checked here are 0 for success and
 * --help, 1 when a picture or a script run fails, and 2 for usage errors. The screen file sizes
 * are fixed whatever the size of the input: 30375 bytes for SC5, and 7 + 54272 for SCC and SC8.
 * Later namespaces add a run over the BMP suite corpus, script tests through the CliScriptTest
 * fixture, and a preview-only settings case.
 */
#include "cli/CliOptions.h"
#include "cli/CliScriptRunner.h"
#include "cli/CliTestSupport.h"
#include "engine/ConversionSettings.h"
#include "qtimage/QtPictureIo.h"
#include "support/BmpBuilder.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace tarvelo {
namespace {

using testing::CliRun;
using testing::CliTest;
using testing::runCli;
using testing::TemporaryFolder;

// With no options and no settings file, the screen file is written next to the picture with the
// SC5 extension.
TEST_F(CliTest, ConvertsWithDefaultsBesideThePicture) {
    writePicture("pic.bmp", 32, 32, makeRgbPixel(200, 40, 40));
    const CliRun run = runCli(folder.path(), "pic.bmp");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testing::readFile(folder.file("pic.SC5")).size(), 30375u);
}

TEST_F(CliTest, TimingsNameEveryStage) {
    writePicture("pic.bmp", 40, 30, makeRgbPixel(10, 200, 90));
    const CliRun run = runCli(folder.path(), "--timings -p pic.png pic.bmp");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* stage :
         {"read", "decode", "resample", "palette", "encode", "write", "preview", "total"}) {
        // Each stage name must appear with a space on either side, so a stage name found only
        // inside a longer word does not count.
        EXPECT_NE(run.output.find(std::string(" ") + stage + " "), std::string::npos)
            << stage << " missing from " << run.output;
    }
    // -p pic.png must also produce the preview, which adds the preview stage to the timings.
    EXPECT_FALSE(testing::readFile(folder.file("pic.png")).empty());
}

/// The mean CIEDE2000 of a --quality line ("NAME: mean CIEDE2000 1.234, SSIM 0.9876").
double deltaEOf(const std::string& line) {
    // 15 is the length of "mean CIEDE2000 "; stod reads the number and stops at the comma that
    // follows it. -1 stands for a missing value, so a line without the label fails the checks that
    // follow.
    const std::size_t at = line.find("mean CIEDE2000 ");
    return at == std::string::npos ? -1 : std::stod(line.substr(at + 15));
}

// The same two pictures, a 64 x 48 gradient and a flat 16 x 16 square, are converted with each
// encoder, and --output preview writes no screen files.
TEST_F(CliTest, QualityReportsEachPictureInOrderAndTheMean) {
    std::vector<RgbPixel> blend;
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            blend.push_back(makeRgbPixel(x * 4, y * 5, 255 - x * 2));
        }
    }
    testing::writeFile(folder.file("blend.bmp"), testing::makeBmp24(64, 48, blend));
    writePicture("flat.bmp", 16, 16, makeRgbPixel(40, 90, 200));
    // means[0] holds the mean for the specified encoder and means[1] the mean for the perceptual
    // one, in loop order.
    double means[2] = {};
    int run = 0;
    for (const char* encoder : {"specified", "perceptual"}) {
        SCOPED_TRACE(encoder);
        const CliRun result =
            runCli(folder.path(), std::string("--quality --resize --mode 12 --output preview "
                                              "--encoder ") +
                                      encoder + " blend.bmp flat.bmp");
        EXPECT_EQ(result.status, 0) << result.output;
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Splits stdout at each newline; any text after the last newline is not kept as a line.
        for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(result.out.substr(start, end - start));
        }
        // One line per picture in argument order, then the mean line: 3 lines for 2 pictures.
        ASSERT_EQ(lines.size(), 3u) << result.out;
        EXPECT_EQ(lines[0].rfind("blend.bmp: mean CIEDE2000 ", 0), 0u);
        EXPECT_EQ(lines[1].rfind("flat.bmp: mean CIEDE2000 ", 0), 0u);
        EXPECT_EQ(lines[2].rfind("mean of 2 pictures: mean CIEDE2000 ", 0), 0u);
        EXPECT_NE(lines[2].find(", SSIM "), std::string::npos);
        // The mean line must be the plain average of the two picture lines, within 0.002 to allow
        // for their printed rounding.
        EXPECT_NEAR(deltaEOf(lines[2]), (deltaEOf(lines[0]) + deltaEOf(lines[1])) / 2, 0.002);
        means[run++] = deltaEOf(lines[2]);
    }
    EXPECT_GT(means[1], 0);
    // On these pictures the perceptual encoder is expected to give a lower, but still positive,
    // mean CIEDE2000 than the specified encoder.
    EXPECT_LT(means[1], means[0]);
}

TEST_F(CliTest, FailingPictureExitsOneAndWritesNothing) {
    // The BM signature followed by only three bytes: far too short to be read as a picture.
    testing::writeFile(folder.file("bad.bmp"), {'B', 'M', 1, 2, 3});
    const CliRun run = runCli(folder.path(), "bad.bmp");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("tarvelo-cli: bad.bmp: 指定されたファイルが読み込めないか、これ以上画像を記"
                     "憶できません。 (the file cannot be read as a picture)\n"),
        std::string::npos)
        << run.err;
    // The closing summary counts the failure even though it is the only picture of the run.
    EXPECT_NE(run.err.find("tarvelo-cli: 0 converted, 1 failed, "), std::string::npos) << run.err;
    // A failed picture leaves no screen file or partial file beside it.
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"bad.bmp"});
}

TEST_F(CliTest, UndecodablePictureShowsThePipelineMessage) {
    // A valid 4 x 4 24-bit BMP is patched at byte 14 + 14, the bits-per-pixel field that follows
    // the 14-byte file header, to the unsupported value 2.
    std::vector<std::uint8_t> file = testing::makeBmp24(4, 4, testing::uniformPicture(4, 4, 0));
    file[14 + 14] = 2; // 2 bits per pixel
    testing::writeFile(folder.file("two.bmp"), file);
    const CliRun run = runCli(folder.path(), "two.bmp");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("tarvelo-cli: two.bmp: 読み込めません。非対応の形式です。 (cannot "
                              "read the picture: its format is not supported)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"two.bmp"});
}

TEST_F(CliTest, OutputFolderPreviewAndSettingsFile) {
    writePicture("a.bmp", 16, 16, makeRgbPixel(0, 0, 255));
    writePicture("b.bmp", 16, 16, makeRgbPixel(0, 255, 0));
    ConversionSettings settings;
    settings.screenMode = 4;
    ASSERT_TRUE(saveSettingsFile(settings, folder.file("start.tvl")));
    const CliRun run = runCli(folder.path(), "-s start.tvl -o out -p previews -j 2 "
                                             "--write-settings end.tvl a.bmp b.bmp");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testing::readFile(folder.file("out/a.SCC")).size(), 7u + 54272u);
    EXPECT_EQ(testing::readFile(folder.file("out/b.SCC")).size(), 7u + 54272u);
    EXPECT_GT(testing::readFile(folder.file("previews/a.png")).size(), 100u);
    EXPECT_GT(testing::readFile(folder.file("previews/b.png")).size(), 100u);
    ConversionSettings written;
    ASSERT_TRUE(loadSettingsFile(written, folder.file("end.tvl")));
    EXPECT_EQ(written.screenMode, 4u);
}

// The settings written after converting must hold the palette chosen for the picture: for a plain
// red picture the test expects entry 0 to be {0, 7, 0} and outputTarget to be 3.
TEST_F(CliTest, WrittenSettingsHoldTheChosenPalette) {
    writePicture("red.bmp", 16, 16, makeRgbPixel(255, 0, 0));
    ConversionSettings settings;
    settings.resize = 1;
    ASSERT_TRUE(saveSettingsFile(settings, folder.file("start.tvl")));
    const CliRun run = runCli(folder.path(), "-s start.tvl --write-settings end.tvl red.bmp");
    ASSERT_EQ(run.status, 0) << run.output;
    ConversionSettings written;
    ASSERT_TRUE(loadSettingsFile(written, folder.file("end.tvl")));
    EXPECT_EQ(written.palette[0], (PaletteEntry{0, 7, 0}));
    EXPECT_EQ(written.outputTarget, 3u);
}

// A PNG input converts like a BMP, and --preview names the preview file on its own.
TEST_F(CliTest, ReadsPicturesThatAreNotBmp) {
    std::vector<RgbPixel> pixels(8 * 8, makeRgbPixel(255, 255, 255));
    ASSERT_TRUE(savePng(pixels, 8, 8, folder.file("white.png")));
    const CliRun run = runCli(folder.path(), "--preview white-preview.png white.png");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testing::readFile(folder.file("white.SC5")).size(), 30375u);
    EXPECT_GT(testing::readFile(folder.file("white-preview.png")).size(), 100u);
}

// An empty argument list, an unknown option, -j 0 and a missing -s file all exit 2 without
// converting anything, while --help exits 0.
TEST_F(CliTest, UsageErrorsExitTwo) {
    EXPECT_EQ(runCli(folder.path(), "").status, 2);
    EXPECT_EQ(runCli(folder.path(), "--bogus x.bmp").status, 2);
    EXPECT_EQ(runCli(folder.path(), "-j 0 x.bmp").status, 2);
    EXPECT_EQ(runCli(folder.path(), "-s missing.tvl x.bmp").status, 2);
    EXPECT_EQ(runCli(folder.path(), "--help").status, 0);
}

// With no settings file in the folder, the read-out starts with its header and the SCREEN5 line of
// the defaults.
TEST_F(CliTest, ShowSettingsPrintsTheReadOut) {
    const CliRun run = runCli(folder.path(), "--show-settings");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("[設定]\n画面ﾓｰﾄﾞ = SCREEN5\n", 0), 0u) << run.output;
}

// TARVELO.TVL in the working folder is loaded without -s, and its screenMode 2 is shown as
// SCREEN8.
TEST_F(CliTest, DefaultSettingsFileIsPickedUp) {
    ConversionSettings settings;
    settings.screenMode = 2;
    ASSERT_TRUE(saveSettingsFile(settings, folder.file("TARVELO.TVL")));
    const CliRun run = runCli(folder.path(), "--show-settings");
    EXPECT_NE(run.output.find("SCREEN8"), std::string::npos) << run.output;
}

// "--" ends option parsing, so "-odd.bmp" after it is taken as a picture and not as -o with a
// value.
TEST(CliOptions, ParsesEveryOption) {
    std::string error;
    const auto options = parseCliOptions(
        {"-s", "a.tvl", "-o", "out", "-p", "p.png", "--write-settings", "w.tvl", "--show-settings",
         "-j", "3", "-q", "--script", "s.txt", "--print-options", "--", "-odd.bmp", "x.bmp"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(*options->settingsFile, "a.tvl");
    EXPECT_EQ(*options->outputDir, "out");
    EXPECT_EQ(*options->previewPath, "p.png");
    EXPECT_EQ(*options->writeSettingsFile, "w.tvl");
    EXPECT_EQ(*options->scriptFile, "s.txt");
    EXPECT_TRUE(options->showSettings && options->quiet && options->printOptions);
    EXPECT_EQ(options->jobs, 3);
    EXPECT_EQ(options->pictures, (std::vector<std::string>{"-odd.bmp", "x.bmp"}));
}

TEST(CliOptions, GnuFormsAndSettingsOptionsInTheirOrder) {
    struct Case {
        std::vector<std::string> arguments;
        int jobs;
        std::vector<std::string> changes; // option name and value, as given
        std::vector<std::string> pictures;
    };
    // GNU forms: --name=value, a short option with its value attached (-j2), and bundled short
    // flags (-qj) whose last letter takes the next argument. A lone "-" is a picture, and jobs
    // stays 0 when no -j is given.
    const Case cases[] = {
        {{"--jobs=2", "a.bmp"}, 2, {}, {"a.bmp"}},
        {{"-j2", "-"}, 2, {}, {"-"}},
        {{"-qj", "7"}, 7, {}, {}},
        {{"--mode=8", "a.bmp", "--interlace", "--mode", "12"},
         0,
         {"--mode", "8", "--interlace", "", "--mode", "12"},
         {"a.bmp"}},
        {{"--zero-color", "FF0000", "--palette-entry=3=1,2,3"},
         0,
         {"--zero-colour", "FF0000", "--palette-entry", "3=1,2,3"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::string error;
        const auto options = parseCliOptions(c.arguments, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->jobs, c.jobs);
        EXPECT_EQ(options->pictures, c.pictures);
        std::vector<std::string> changes;
        for (const SettingsChange& change : options->settingsChanges) {
            changes.emplace_back(change.option->name);
            changes.push_back(change.value);
        }
        EXPECT_EQ(changes, c.changes);
    }
}

TEST(CliOptions, UsageErrorsNameTheOption) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Each error names the option as it was typed; in a bundle such as -qx, only the unknown
    // letter is named.
    const Case cases[] = {
        {{"-o"}, "option -o needs a value (DIR)"},
        {{"--mode"}, "option --mode needs a value (5|7|8|10|11|12)"},
        {{"--interlace=1"}, "option --interlace takes no value"},
        {{"--quiet=yes"}, "option --quiet takes no value"},
        {{"-j0"}, "-j: \"0\" is not a number from 1 to 256"},
        {{"--jobs=many"}, "--jobs: \"many\" is not a number from 1 to 256"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"-qx"}, "unknown option -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::string error;
        EXPECT_FALSE(parseCliOptions(c.arguments, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(CliScript, PlaceOfPositionCountsCharacters) {
    // "A\n" then two double-byte characters and "B".
    const std::string text = "A\n\x83\x74\x83\x40"
                             "B";
    EXPECT_EQ(placeOfPosition(text, 0).line, 1);
    const TextPlace place = placeOfPosition(text, 6);
    EXPECT_EQ(place.line, 2);
    EXPECT_EQ(place.column, 3);
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

// Every questionable or bad file of the BMP suite is converted or refused with a message, and
// the program always ends by itself with 0 or 1 (the sanitizer build turns any memory fault
// into a signal or a non-zero status here).
class CliBmpSuite : public testing::CorpusTest {};

// Every file of the b and q folders is converted in its own fresh TemporaryFolder. A refusal must
// name the file in a tarvelo-cli message, a success must leave something in out, and the test
// expects exactly 37 files in all.
TEST_F(CliBmpSuite, BadAndQuestionableFilesConvertOrAreRefused) {
    const std::filesystem::path suite = std::filesystem::path(testing::corpusDir()) / "bmpsuite";
    int files = 0;
    for (const char* folderName : {"b", "q"}) {
        for (const auto& entry : std::filesystem::directory_iterator(suite / folderName)) {
            SCOPED_TRACE(entry.path().string());
            TemporaryFolder out;
            // The path is put in single quotes so that runCli's command string keeps it as one
            // argument even if it holds spaces.
            const CliRun run = runCli(out.path(), "-o out '" + entry.path().string() + "'");
            // Any status besides 0 and 1, such as a crash or a usage error, fails at once and ends
            // this test.
            ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.output;
            if (run.status == 1) {
                EXPECT_NE(run.output.find("tarvelo-cli: " + entry.path().string() + ": "),
                          std::string::npos)
                    << run.output;
            } else {
                EXPECT_FALSE(std::filesystem::is_empty(out.file("out"))) << run.output;
            }
            ++files;
        }
    }
    EXPECT_EQ(files, 37);
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

// Scripts are written as their raw bytes, so the tests can place control characters or double-byte
// text in them.
class CliScriptTest : public CliTest {
protected:
    void writeScript(const std::string& name, const std::string& text) {
        testing::writeFile(folder.file(name), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

// The script runs once for each picture. Its SCREEN 8 and resize flag make SC8 outputs, and
// end.tvl holds the script's own record from its last run (screenMode 2, resize 1) rather than the
// defaults.
TEST_F(CliScriptTest, RunsOncePerPictureAndWritesTheScriptsRecord) {
    writePicture("a.bmp", 8, 8, makeRgbPixel(255, 0, 0));
    writePicture("b.bmp", 8, 8, makeRgbPixel(0, 0, 255));
    writeScript("s.txt", "SCREEN 8\nSETFLAG RESIZE=ON\nCONVERT\nMSG \"done\"\n");
    const CliRun run = runCli(
        folder.path(), "--script s.txt --show-settings --write-settings end.tvl a.bmp b.bmp");
    // The read-out shows the script's own record at the end of its last run.
    EXPECT_NE(run.out.find("画面ﾓｰﾄﾞ = SCREEN8\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testing::readFile(folder.file("a.SC8")).size(), 7u + 54272u);
    EXPECT_EQ(testing::readFile(folder.file("b.SC8")).size(), 7u + 54272u);
    // Each run's message box, with its caption.
    EXPECT_NE(run.output.find("tarvelo-cli: a.bmp: ﾒｯｾｰｼﾞ: done\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("tarvelo-cli: b.bmp: ﾒｯｾｰｼﾞ: done\n"), std::string::npos)
        << run.output;
    ConversionSettings written;
    ASSERT_TRUE(loadSettingsFile(written, folder.file("end.tvl")));
    EXPECT_EQ(written.screenMode, 2u);
    EXPECT_EQ(written.resize, 1);
}

TEST_F(CliScriptTest, FailingRunPrintsWhereItStoppedAndExitsOne) {
    // The command begins at line 2, column 3; reading stops right after it, at column 8.
    writeScript("s.txt", "SCREEN 8\n  BOGUS 1\n");
    // Without any pictures, the script runs once, on its own.
    const CliRun run = runCli(folder.path(), "--script s.txt");
    EXPECT_EQ(run.status, 1);
    // The error gives script name, line and column, then where reading stopped; the summary that
    // follows counts one script run and its failure, and the run exits 1.
    EXPECT_EQ(run.err.rfind("tarvelo-cli: s.txt:2:3: BOGUS: 文法が不正です。 (not a command); "
                            "reading stopped at 2:8\n"
                            "tarvelo-cli: 1 script run: 0 done, 1 failed, ",
                            0),
              0u)
        << run.err;
}

// The CLI has no settings dialog, so SETTING is reported as cancelled and the script goes on to
// the MSG after it, still exiting 0.
TEST_F(CliScriptTest, SettingDialogCountsAsCancelled) {
    writeScript("s.txt", "SCREEN 12\nSETTING\nMSG \"after\"\n");
    const CliRun run = runCli(folder.path(), "--script s.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("取り消された"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("after"), std::string::npos) << run.output;
}

TEST_F(CliScriptTest, UnreadableScriptFails) {
    // The form feed character makes the whole script unreadable, so the run fails before any
    // command runs.
    writeScript("s.txt", "SCREEN 5\f\n");
    const CliRun run = runCli(folder.path(), "--script s.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("異常なファイルです。読み込めません。"), std::string::npos)
        << run.output;
}

} // namespace
} // namespace tarvelo

namespace tarvelo {
namespace {

// A settings file whose output target is the preview alone still exits 0, but the run must say
// that no screen files are written, and the folder keeps only its two inputs.
TEST_F(CliTest, PreviewOnlySettingsSayThatNothingIsWritten) {
    writePicture("p.bmp", 8, 8, makeRgbPixel(1, 2, 3));
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    ASSERT_TRUE(saveSettingsFile(settings, folder.file("preview.tvl")));
    const CliRun run = runCli(folder.path(), "-s preview.tvl p.bmp");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("write no screen files"), std::string::npos) << run.output;
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"p.bmp", "preview.tvl"}));
}

} // namespace
} // namespace tarvelo
