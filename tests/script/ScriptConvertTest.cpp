/*
 * Tests the CONVERT script command through ScriptRunFixture. Each test's SetUp writes a 32 x 8
 * picture of four colour stripes into a temporary folder. The test then sets the fixture's current
 * settings, passes the picture's path to run, and checks the result, the host's progress events,
 * the feedback messages, the preview and source slots and the files left behind. The outputTarget
 * set before run decides whether a conversion writes a screen file or keeps a preview. current is
 * the caller's record, and the settings a script ends with come back in the run result.
 */
#include "ScriptTestSupport.h"

#include "support/BmpBuilder.h"

#include <algorithm>

namespace tarvelo {
namespace {

using testing::makeBmp24;
using testing::ScriptRunFixture;
using testing::TemporaryFolder;
using testing::writeFile;

/// Four vertical stripes of pure red, green, blue and white, 32 x 8 dots.
std::vector<RgbPixel> stripes() {
    // The colour is chosen by x / 8: columns 0-7 are red, 8-15 green, 16-23 blue and 24-31 white
    // (x = 20 gives index 2, blue), pushed row by row to 256 entries.
    const std::array<RgbPixel, 4> colours = {makeRgbPixel(255, 0, 0), makeRgbPixel(0, 255, 0),
                                             makeRgbPixel(0, 0, 255), makeRgbPixel(255, 255, 255)};
    std::vector<RgbPixel> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            pixels.push_back(colours[static_cast<std::size_t>(x / 8)]);
        }
    }
    return pixels;
}

class ConvertTest : public ScriptRunFixture {
protected:
    TemporaryFolder folder;
    // This needs folder to be built first, which holds because members are initialised in
    // declaration order.
    std::string picture = folder.file("STRIPES.BMP");

    // Every test starts from screen mode 0, no resizing and automatic file names; the files-only
    // test expects the name STRIPES.SC5 from these.
    void SetUp() override {
        writeFile(picture, makeBmp24(32, 8, stripes()));
        current.screenMode = 0;
        current.resize = 0;
        current.autoFileName = 1;
    }
};

TEST_F(ConvertTest, APictureThatCannotBeLoaded) {
    const std::string missing = folder.file("MISSING.BMP");
    // The script names no file; the missing path goes to run. The stop at 7 is just after CONVERT,
    // so SCREEN 12 is never read, yet the progress box is still opened and closed.
    const ScriptRunResult result = run("CONVERT\nSCREEN 12", missing);
    EXPECT_TRUE(result.endedWithError);
    EXPECT_EQ(result.stopPosition, 7u);
    EXPECT_EQ(host.progressEvents, (std::vector<std::string>{"open " + missing, "close"}));
    ASSERT_FALSE(feedback.messages.empty());
    EXPECT_EQ(feedback.messages.back().text, SourceLoadFailedMessage);
    EXPECT_EQ(feedback.messages.back().owner, MessageOwner::None);
    EXPECT_FALSE(sources.isOccupied(0));
}

TEST_F(ConvertTest, FilesOnlyReleasesThePicture) {
    current.outputTarget = OutputToFiles;
    const ScriptRunResult result = run("CONVERT", picture);
    EXPECT_FALSE(result.endedWithError);
    EXPECT_TRUE(feedback.messages.empty()) << feedback.texts().front();
    EXPECT_EQ(host.progressEvents, (std::vector<std::string>{"open " + picture, "close"}));
    EXPECT_EQ(previews.previewCount(), 0);
    // Slot 0 being free again shows the loaded picture was released once the file was written.
    EXPECT_EQ(sources.findFreeSourceSlot(), 0); // the reference was given back
    // The screen file beside the picture: SCREEN5 with the palette joined.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"STRIPES.BMP", "STRIPES.SC5"}));
}

// A stop asked through the progress callback (an interrupted command line) ends the run after
// that CONVERT without a message; nothing of the conversion is kept.
TEST_F(ConvertTest, AStoppedConversionEndsTheRun) {
    services.progress = [](std::int32_t) { return false; };
    // The MSG after CONVERT is never shown, since feedback stays empty.
    const ScriptRunResult result = run("CONVERT MSG \"after\"", picture);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.endedWithError);
    EXPECT_EQ(result.stopPosition, 7u); // just after CONVERT
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(host.progressEvents, (std::vector<std::string>{"open " + picture, "close"}));
    EXPECT_EQ(previews.previewCount(), 0);
    EXPECT_EQ(sources.findFreeSourceSlot(), 0);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"STRIPES.BMP"});
}

TEST_F(ConvertTest, APreviewKeepsThePicture) {
    current.outputTarget = OutputToPreview;
    // SCREEN 8 is kept as mode 2, the value the preview's settings carry.
    const ScriptRunResult converted = run("SCREEN 8 CONVERT", picture);
    EXPECT_FALSE(converted.endedWithError);
    ASSERT_EQ(previews.previewCount(), 1);
    const int slot = previews.currentPreview();
    EXPECT_TRUE(sources.isOccupied(previews.slot(slot).sourceIndex));
    EXPECT_EQ(previews.slot(slot).settings.screenMode, 2u);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"STRIPES.BMP"}); // no files asked for
}

TEST_F(ConvertTest, ASecondConversionStartsFromThePaletteTheFirstChose) {
    current.outputTarget = OutputToPreview;
    // The second conversion takes its 16 colours as they stand, choosing none.
    const ScriptRunResult result = run("CONVERT\nSETFLAG PALNOCHG=ON\nCONVERT", picture);
    EXPECT_FALSE(result.endedWithError);
    ASSERT_EQ(previews.previewCount(), 2);

    // The palette is taken from the run's result, not from current, which keeps DefaultPalette.
    const std::array<PaletteEntry, 16>& chosen = result.settings.palette;
    EXPECT_NE(chosen, DefaultPalette);
    // Each channel runs 0-7, so pure red 255, 0, 0 appears as red 7; the designators follow
    // PaletteEntry's declaration order, green before red before blue.
    for (const PaletteEntry wanted : {PaletteEntry{.green = 0, .red = 7, .blue = 0},
                                      PaletteEntry{.green = 7, .red = 0, .blue = 0},
                                      PaletteEntry{.green = 0, .red = 0, .blue = 7},
                                      PaletteEntry{.green = 7, .red = 7, .blue = 7}}) {
        EXPECT_NE(std::find(chosen.begin(), chosen.end(), wanted), chosen.end())
            << wanted.red << wanted.green << wanted.blue;
    }
    // The first preview shows the palette the first conversion chose. With PALNOCHG on, the second
    // conversion kept it unchanged.
    EXPECT_EQ(previews.slot(0).settings.palette, chosen);
    EXPECT_EQ(previews.slot(1).settings.palette, chosen);
    EXPECT_EQ(current.palette, DefaultPalette); // the caller's record is untouched
}

} // namespace
} // namespace tarvelo
