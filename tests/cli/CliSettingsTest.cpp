/*
 * Tests how the command line builds a settings record: options given on the command line are
 * applied over a settings file whatever their place among the arguments, the --print-options line
 * rebuilds a random record byte for byte, and a bad settings option or settings file is a usage
 * error that writes nothing. Records are compared as raw byte arrays, with settingsToBytes on one
 * side and the bytes of a written file, read by bytesOfFile, on the other.
 */
#include "cli/CliTestSupport.h"
#include "engine/ConversionSettings.h"

#include <gtest/gtest.h>

#include <random>

namespace tarvelo {
namespace {

using testing::CliRun;
using testing::CliTest;
using testing::runCli;

// A file of the wrong size fails the test, but the copy stops at the shorter of the two lengths. A
// short file therefore still gives a comparable record, with its missing tail left zero from the
// value initialization.
SettingsBytes bytesOfFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testing::readFile(path);
    SettingsBytes record{};
    EXPECT_EQ(bytes.size(), record.size()) << path;
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    return record;
}

// Both argument orders must give one and the same record: the -s file is the base and the settings
// options follow in their given order, so the later --mode 12 replaces --mode 8, and where
// --write-settings stands makes no difference.
TEST_F(CliTest, OptionsApplyOnTopOfTheSettingsFileWhereverTheyStand) {
    ConversionSettings start;
    start.screenMode = 1;
    start.cutOffError = 9;
    ASSERT_TRUE(saveSettingsFile(start, folder.file("start.tvl")));
    // The loop variable is a copy constructed from each string literal, so SCOPED_TRACE and runCli
    // receive a std::string.
    for (const std::string arguments :
         {"-s start.tvl --mode 8 --interlace --mode 12 --write-settings made.tvl",
          "--mode 8 --interlace --write-settings made.tvl --mode 12 -s start.tvl"}) {
        SCOPED_TRACE(arguments);
        const CliRun run = runCli(folder.path(), arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        // Only the two changed fields differ from the file's record; cutOffError 9 and every other
        // field must come through untouched.
        ConversionSettings expected = start;
        // The test expects --mode 12 to be stored as screenMode 4.
        expected.screenMode = 4;
        expected.interlace = 1;
        EXPECT_EQ(bytesOfFile(folder.file("made.tvl")), settingsToBytes(expected));
    }
}

// The printed line, pasted back into a shell, rebuilds the record byte for byte.
TEST_F(CliTest, PrintedOptionsPastedBackRebuildTheRecord) {
    // The fixed seed makes every round reproducible, so a failing record can be rebuilt.
    std::mt19937 random(7);
    // Rounds alternate between records of bytes 0 to 2 (even rounds) and records of any byte
    // values (odd rounds).
    for (int round = 0; round < 12; ++round) {
        std::vector<std::uint8_t> file(SettingsRecordSize);
        for (std::uint8_t& byte : file) {
            // Mostly small values, so that flags and fields are often in their usual range.
            byte = static_cast<std::uint8_t>(round % 2 == 0 ? random() % 3 : random());
        }
        testing::writeFile(folder.file("r.tvl"), file);
        // --print-options writes the record of r.tvl as one line of options to stdout.
        const CliRun printed = runCli(folder.path(), "-s r.tvl --print-options");
        ASSERT_EQ(printed.status, 0) << printed.output;
        // The output must be exactly one line ended by a newline; the newline is cut off so that
        // more options can be joined onto the same command.
        ASSERT_TRUE(printed.out.ends_with("\n"));
        const std::string line = printed.out.substr(0, printed.out.size() - 1);
        SCOPED_TRACE(line);
        // No TARVELO.TVL here: the pasted options start from the defaults.
        const CliRun rebuilt = runCli(folder.path(), line + " --write-settings back.tvl");
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.output;
        ConversionSettings loaded;
        // The expectation is r.tvl as loadSettingsFile reads it, turned back into bytes, and not
        // the raw random bytes written before.
        ASSERT_TRUE(loadSettingsFile(loaded, folder.file("r.tvl")));
        EXPECT_EQ(bytesOfFile(folder.file("back.tvl")), settingsToBytes(loaded));
    }
}

// Every case must exit 2 before any picture is converted or any settings file is written.
TEST_F(CliTest, BadSettingsOptionOrSettingsFileIsAUsageErrorAndConvertsNothing) {
    writePicture("pic.bmp", 8, 8, makeRgbPixel(9, 9, 9));
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--mode 6 pic.bmp", "tarvelo-cli: --mode: \"6\" is not one of 5, 7, 8, 10, 11 or 12"},
        {"--diffusion=0.7 pic.bmp",
         "tarvelo-cli: --diffusion: \"0.7\" is not a number from 0 to 0.5"},
        {"--palette missing.pl5 pic.bmp",
         "tarvelo-cli: --palette: missing.pl5 の読み込みに失敗しました。"},
        // A picture given to -s by mistake is not read as a record.
        {"-s pic.bmp --write-settings x.tvl", "tarvelo-cli: pic.bmp: not a settings file (246 "
                                              "bytes; a settings record has exactly 288)"},
        {"-s missing.tvl pic.bmp",
         "tarvelo-cli: missing.tvl: 設定ファイルの読み込みに失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun run = runCli(folder.path(), c.arguments);
        // rfind with position 0 matches only at the very start, so the message must be the first
        // text on stderr.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        // Only the picture itself may remain: no screen file and no x.tvl.
        EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"pic.bmp"});
    }
}

} // namespace
} // namespace tarvelo
