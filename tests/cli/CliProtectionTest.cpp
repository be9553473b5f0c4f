#include "cli/CliTestSupport.h"
#include "engine/ConversionSettings.h"
#include "qtimage/QtPictureIo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tarvelo {
namespace {

using testing::CliRun;
using testing::CliTest;
using testing::runCli;

/// Every file under a folder with its bytes, to compare a folder before and after a run.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const std::string& root) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).string()] =
                testing::readFile(entry.path().string());
        }
    }
    return files;
}

class CliProtectionTest : public CliTest {
protected:
    void writePng(const std::string& name, RgbPixel colour) {
        const std::vector<RgbPixel> pixels(16 * 16, colour);
        ASSERT_TRUE(savePng(pixels, 16, 16, folder.file(name)));
    }
    void writeText(const std::string& name, const std::string& text) {
        testing::writeFile(folder.file(name), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

// Each run would write over a file it reads or over a file of another kind. The file is kept
// byte for byte, nothing else of that picture is written, the message names both, and the
// run exits 1.
TEST_F(CliProtectionTest, InputsAndFilesOfAnotherKindAreNeverReplaced) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"-p . a.png",
         "tarvelo-cli: a.png: ./a.png would be written over the picture a.png, which this run "
         "reads; this picture is not converted"},
        {"-p a.png a.png", "tarvelo-cli: a.png: a.png would be written over the picture a.png"},
        {"-p b.bmp a.png", "tarvelo-cli: a.png: b.bmp exists and is not a PNG file; it is kept"},
        // The settings option's FILE forgotten: the picture is taken for it.
        {"--write-settings b.bmp",
         "tarvelo-cli: b.bmp: b.bmp exists and is not a 288-byte settings file; it is kept; "
         "the settings are not written"},
        {"--output preview b.bmp --write-settings b.bmp",
         "tarvelo-cli: b.bmp: b.bmp would be written over the picture b.bmp"},
        {"-s start.tvl --mode 8 --write-settings start.tvl",
         "start.tvl would be written over the settings file start.tvl"},
        {"--script s.txt --output preview -p s.txt",
         "tarvelo-cli: b.bmp: s.txt would be written over the script s.txt"},
        {"--palette-output csv notes.bmp",
         "tarvelo-cli: notes.bmp: notes.CSV exists and is not a CSV palette file; it is kept"},
        {"b.bmp -o sc5", "tarvelo-cli: b.bmp: sc5/b.SC5 exists and is not a BSAVE screen file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        writePng("a.png", makeRgbPixel(10, 200, 30));
        writePicture("b.bmp", 8, 8, makeRgbPixel(200, 0, 0));
        writePicture("notes.bmp", 8, 8, makeRgbPixel(0, 0, 200));
        writeText("notes.CSV", "shopping: eggs, milk\n");
        writeText("s.txt", "SETFILENAME \"b.bmp\"\nCONVERT\n");
        std::filesystem::create_directories(folder.file("sc5"));
        writeText("sc5/b.SC5", "not a screen file");
        ASSERT_TRUE(saveSettingsFile(ConversionSettings{}, folder.file("start.tvl")));
        const auto before = snapshot(folder.path());

        const CliRun run = runCli(folder.path(), c.arguments);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(snapshot(folder.path()), before) << run.err;
    }
}

// Outputs of one run that would get the same name: the later picture is refused, whatever
// the order in which the jobs run.
TEST_F(CliProtectionTest, TwoOutputsOfOneRunNeverShareAName) {
    std::filesystem::create_directories(folder.file("d"));
    std::filesystem::create_directories(folder.file("e"));
    writePicture("d/pic.bmp", 8, 8, makeRgbPixel(255, 0, 0));
    writePng("d/pic.png", makeRgbPixel(0, 0, 255));
    writePicture("e/pic.bmp", 8, 8, makeRgbPixel(0, 255, 0));
    const CliRun alone = runCli(folder.path(), "-o alone d/pic.bmp");
    ASSERT_EQ(alone.status, 0) << alone.output;
    const std::vector<std::uint8_t> expected = testing::readFile(folder.file("alone/pic.SC5"));
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove_all(folder.file("out"));
        const CliRun run =
            runCli(folder.path(), "-j 3 -o out -p previews/ d/pic.bmp d/pic.png e/pic.bmp");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.err.find("tarvelo-cli: d/pic.png: out/pic.SC5 is already an output of "
                               "d/pic.bmp; this picture is not converted"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("tarvelo-cli: e/pic.bmp: out/pic.SC5 is already an output of "
                               "d/pic.bmp"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("tarvelo-cli: 1 converted, 2 failed, "), std::string::npos)
            << run.err;
        EXPECT_EQ(testing::readFile(folder.file("out/pic.SC5")), expected);
        EXPECT_EQ(snapshot(folder.file("previews")).size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(folder.file("previews/pic.png")));
    }
    // Besides the pictures, one screen file written by an earlier run is simply replaced.
    EXPECT_EQ(runCli(folder.path(), "-o alone d/pic.bmp").status, 0);
}

TEST_F(CliProtectionTest, PreviewPathsAndTheirFolders) {
    writePicture("a.bmp", 8, 8, makeRgbPixel(0, 90, 0));
    writePicture("b.bmp", 8, 8, makeRgbPixel(90, 0, 0));
    writeText("s.txt", "SETFILENAME \"a.bmp\"\nCONVERT\n");
    struct Case {
        std::string arguments;
        std::vector<std::string> previews;
    };
    const Case cases[] = {
        {"-p new/deep/one.png a.bmp", {"new/deep/one.png"}},
        {"-p folder/ a.bmp", {"folder/a.png"}},
        {"-p many a.bmp b.bmp", {"many/a.png", "many/b.png"}},
        // A script run once names a file; run for pictures, a folder.
        {"--script s.txt -p script/one.png", {"script/one.png"}},
        {"--script s.txt -p runs b.bmp", {"runs/a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun run = runCli(folder.path(), c.arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& preview : c.previews) {
            const std::vector<std::uint8_t> png = testing::readFile(folder.file(preview));
            EXPECT_TRUE(png.size() > 8 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G')
                << preview;
        }
    }
}

// A screen file that cannot be created is a failure the run reports, not a silent success: a
// picture whose name is as long as names may be cannot get ".SC5" added. A name just short
// enough converts (its temporary file must not need a longer name).
TEST_F(CliProtectionTest, AScreenFileThatCannotBeCreatedFailsThePicture) {
    const std::string tooLong(253, 'p');
    writePicture(tooLong, 8, 8, makeRgbPixel(1, 2, 3));
    const CliRun failed = runCli(folder.path(), tooLong);
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find(": ファイルを作成できません。 " + tooLong +
                              ".SC5 (cannot create the file)"),
              std::string::npos)
        << failed.err;
    EXPECT_NE(failed.err.find("tarvelo-cli: 0 converted, 1 failed, "), std::string::npos);

    const std::string longest(251, 'q');
    writePicture(longest + ".bmp", 8, 8, makeRgbPixel(1, 2, 3));
    const CliRun written = runCli(folder.path(), longest + ".bmp");
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(testing::readFile(folder.file(longest + ".SC5")).size(), 30375u);
}

} // namespace
} // namespace tarvelo
