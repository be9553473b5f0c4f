/*
 * Drives convertPicture end to end through the PipelineTest fixture, whose source store, preview
 * store, feedback recorder, temporary folder and services each test shares. Each test loads or
 * adopts a source, fills a ConversionSettings record and checks the returned ConversionResult
 * against the preview store, the files left in the folder, the recorded messages and the source's
 * reference count. A stored preview holds a reference to its source, so tests that convert one
 * source more than once first call addSourceReference. After a failure or a stop, the count must
 * be back at 1, the caller's own reference. The last test rebuilds the engine's palette and
 * encoder calls directly to confirm which encoders the settings select.
 */
#include "PipelineFixture.h"

#include "engine/ColourLevels.h"
#include "engine/PaletteDetermination.h"
#include "engine/PaletteModeEncoder.h"
#include "engine/PerceptualDither.h"
#include "engine/PerceptualPalette.h"
#include "engine/PerceptualYjk.h"
#include "engine/PreviewRenderer.h"
#include "engine/YjkEncoder.h"

#include <stdexcept>

namespace tarvelo {
namespace {

using testing::PipelineTest;

constexpr RgbPixel Red = makeRgbPixel(255, 0, 0);
constexpr RgbPixel Blue = makeRgbPixel(0, 0, 255);

/// The colour the source view shows for resampled dot (x, y) of a 256 x 212 screen.
RgbPixel sourceViewDot(const PreviewSlot& slot, int x, int y) {
    // Screen dot (x, y) is read at doubled coordinates in the source view, which holds
    // PreviewWidth dots per line; dot (6, 99) reads index 198 * PreviewWidth + 12.
    return slot.sourcePixels[static_cast<std::size_t>(2 * y * PreviewWidth + 2 * x)];
}

// With resizing and the default targets, a uniform picture ends up in preview slot 0 and in one
// screen file named after the source, with no message shown.
TEST_F(PipelineTest, StoresPreviewAndWritesTheJoinedScreenFile) {
    const int source = loadUniform("PIC.BMP", 16, 16, Red);
    ASSERT_GE(source, 0);
    ConversionSettings settings;
    settings.resize = 1; // the whole screen red: the only colour of the picture
    const ConversionResult result = convertPicture(settings, source, services);
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    const int slot = result.previewSlot;
    ASSERT_EQ(slot, 0);
    ASSERT_TRUE(result.files.has_value());
    EXPECT_EQ(result.files->outcome, ScreenFilesOutcome::Written);
    EXPECT_EQ(result.files->writtenFiles, std::vector<std::string>{folder.file("PIC.SC5")});
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(previews.currentPreview(), 0);
    EXPECT_FALSE(previews.showSource());
    EXPECT_EQ(testing::readFile(folder.file("PIC.SC5")).size(), 30375u);
    // The chosen colours are in the caller's record and in the preview's copy.
    EXPECT_EQ(previews.slot(slot).settings, settings);
    // The palette determination writes its choice back into the caller's record, so entry 0 holds
    // the levels chosen for the picture's red.
    EXPECT_EQ(settings.palette[0], (PaletteEntry{0, 7, 0}));
    EXPECT_EQ(previews.slot(slot).sourceIndex, source);
    EXPECT_EQ(previews.slot(slot).resultPixels[0], Red);
}

// With files as the only target, no preview slot is reserved and the result reports slot -1.
TEST_F(PipelineTest, FilesOnlyTouchesNoPreviewSlot) {
    const int source = loadUniform("PIC.BMP", 8, 8, Blue);
    ConversionSettings settings;
    settings.outputTarget = OutputToFiles;
    // Screen mode 2 writes a .SC8 file whose size is 7 bytes beyond its 212 lines of 256 bytes.
    settings.screenMode = 2;
    const ConversionResult result = convertPicture(settings, source, services);
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(result.previewSlot, -1);
    EXPECT_EQ(previews.findFreePreviewSlot(), 0);
    EXPECT_EQ(previews.previewCount(), 0);
    // SCREEN8: 256 bytes per line.
    EXPECT_EQ(testing::readFile(folder.file("PIC.SC8")).size(), 7u + 256u * 212u);
}

/// A DIB block of 2 bits per pixel, which no decoder reads.
std::vector<std::uint8_t> undecodableBlock() {
    // A 40-byte header of 8 x 8 dots at 2 bits per pixel: offset 0 is the header size, 4 and 8 are
    // width and height, and 14 is the bit count; all other fields, the planes included, are zero.
    std::vector<std::uint8_t> block(40, 0);
    block[0] = 40;
    block[4] = 8;
    block[8] = 8;
    block[14] = 2;
    return block;
}

// Once all SlotCount slots are taken (50, as the final count checks), a further conversion must be
// refused with the full-store warning before its source is decoded.
TEST_F(PipelineTest, FullPreviewStoreIsRefusedBeforeDecoding) {
    const int source = loadUniform("PIC.BMP", 8, 8, Blue);
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    for (int i = 0; i < PreviewStore::SlotCount; ++i) {
        // Each stored preview keeps a reference to the source, so one is added per conversion to
        // keep the caller's own.
        sources.addSourceReference(source);
        ASSERT_EQ(convertPicture(settings, source, services).previewSlot, i);
    }
    EXPECT_TRUE(feedback.messages.empty());
    // Decoding this picture would fail with a message of its own, so only the warning shows
    // that the full store was noticed first.
    std::vector<std::uint8_t> block = undecodableBlock();
    const int undecodable = sources.adoptDibBlock(block);
    ConversionSettings fiftyFirst = settings;
    // Target 3 includes the preview, so the full store must stop the conversion; the folder check
    // below shows that no file was written either.
    fiftyFirst.outputTarget = 3;
    const ConversionResult result = convertPicture(fiftyFirst, undecodable, services);
    EXPECT_EQ(result.status, ConversionStatus::Failed);
    EXPECT_EQ(result.previewSlot, -1);
    EXPECT_FALSE(result.files.has_value());
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text, "これ以上プレビューを記憶できません。");
    EXPECT_EQ(feedback.messages[0].caption, "Warning");
    EXPECT_EQ(feedback.messages[0].owner, MessageOwner::MainWindow);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"PIC.BMP"});
    EXPECT_EQ(previews.previewCount(), 50);
}

// A decoding failure after a slot has been reserved must free that slot again, show one error and
// leave no current preview.
TEST_F(PipelineTest, UndecodablePictureGivesTheReservedSlotBack) {
    std::vector<std::uint8_t> block = undecodableBlock();
    const int source = sources.adoptDibBlock(block);
    ConversionSettings settings;
    EXPECT_EQ(convertPicture(settings, source, services).status, ConversionStatus::Failed);
    ASSERT_EQ(feedback.texts(), std::vector<std::string>{"読み込めません。非対応の形式です。"});
    EXPECT_EQ(feedback.messages[0].caption, "Error");
    EXPECT_EQ(previews.findFreePreviewSlot(), 0);
    EXPECT_EQ(previews.currentPreview(), -1);
    EXPECT_EQ(sources.slot(source).referenceCount, 1); // the caller still holds it
}

// A 7 x 100 picture is refused as too small only when resize is 1; without resizing it is cropped
// onto the screen, and dots it does not cover read as 0.
TEST_F(PipelineTest, TooSmallOnlyWhenResizing) {
    const int source = loadUniform("PIC.BMP", 7, 100, Red);
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    settings.resize = 1;
    EXPECT_EQ(convertPicture(settings, source, services).previewSlot, -1);
    ASSERT_EQ(feedback.texts(), std::vector<std::string>{"画像が小さすぎます。"});
    EXPECT_EQ(feedback.messages[0].owner, MessageOwner::None);
    EXPECT_EQ(previews.findFreePreviewSlot(), 0);

    settings.resize = 0;
    const int slot = convertPicture(settings, source, services).previewSlot;
    ASSERT_EQ(slot, 0);
    const PreviewSlot& kept = previews.slot(slot);
    // Dot (6, 99) is the picture's bottom-right dot, so one step to the right or one step down
    // lies outside the picture and must be 0.
    EXPECT_EQ(sourceViewDot(kept, 6, 99), Red);
    EXPECT_EQ(sourceViewDot(kept, 7, 0), 0u);
    EXPECT_EQ(sourceViewDot(kept, 0, 100), 0u);
}

TEST_F(PipelineTest, InterlaceChoosesTheResamplerByMode) {
    // Left half red, right half blue, 512 x 424.
    std::vector<RgbPixel> pixels(512 * 424);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = (i % 512) < 256 ? Red : Blue;
    }
    const int source = loadPicture("PIC.BMP", 512, 424, pixels);
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    settings.interlace = 1;
    settings.screenMode = 0; // half width: the whole picture fills 256 x 424
    int slot = convertPicture(settings, source, services).previewSlot;
    ASSERT_GE(slot, 0);
    // Index 423 * 512 + 511 is the bottom-right dot of the 512-wide view, which must still be blue
    // after resampling to half width.
    EXPECT_EQ(previews.slot(slot).sourcePixels[static_cast<std::size_t>(423 * 512 + 511)], Blue);

    sources.addSourceReference(source);
    settings.screenMode = 1; // SCREEN7 crops 512 x 424: also the whole picture
    slot = convertPicture(settings, source, services).previewSlot;
    ASSERT_GE(slot, 0);
    // Cropping keeps each half in place, so dots 255 and 256 of the last line lie on either side
    // of the red and blue border.
    EXPECT_EQ(previews.slot(slot).sourcePixels[static_cast<std::size_t>(423 * 512 + 255)], Red);
    EXPECT_EQ(previews.slot(slot).sourcePixels[static_cast<std::size_t>(423 * 512 + 256)], Blue);
}

// zeroMode 2 takes the zero colour from the picture at (zeroX, zeroY) clamped into range: x = -5
// becomes 0 and y = 10000 becomes 199, which is the one dot painted 1, 2, 3.
TEST_F(PipelineTest, ZeroColourTakenFromTheClampedPosition) {
    std::vector<RgbPixel> pixels(300 * 200, Red);
    pixels[199 * 300 + 0] = makeRgbPixel(1, 2, 3);
    const int source = loadPicture("PIC.BMP", 300, 200, pixels);
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    settings.zeroMode = 2;
    settings.zeroX = -5;
    settings.zeroY = 10000;
    ASSERT_GE(convertPicture(settings, source, services).previewSlot, 0);
    EXPECT_EQ(settings.zeroColor, makeRgbPixel(1, 2, 3));
}

// An empty picture has no dot to read, so zeroColor must keep its earlier value, and the preview
// is still stored.
TEST_F(PipelineTest, ZeroColourOfAnEmptyPictureStaysAsItWas) {
    const int source = loadPicture("EMPTY.BMP", 0, 0, {});
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    settings.zeroMode = 2;
    settings.zeroColor = makeRgbPixel(9, 9, 9);
    EXPECT_GE(convertPicture(settings, source, services).previewSlot, 0);
    EXPECT_EQ(settings.zeroColor, makeRgbPixel(9, 9, 9));
}

// With every entry but one marked EntryNotUsed, the palette cannot be built: one message is shown,
// and no slot stays taken and no file is written.
TEST_F(PipelineTest, TooFewUsableEntriesStopsTheConversion) {
    const int source = loadUniform("PIC.BMP", 8, 8, Red);
    ConversionSettings settings;
    settings.paletteEntryMode.fill(EntryNotUsed);
    settings.paletteEntryMode[5] = EntryAutomatic;
    const ConversionResult result = convertPicture(settings, source, services);
    EXPECT_EQ(result.status, ConversionStatus::Failed);
    EXPECT_EQ(result.previewSlot, -1);
    EXPECT_FALSE(result.files.has_value());
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "画像を生成できません。\nパレットは２つ以上使用可能にしてください。");
    EXPECT_EQ(previews.findFreePreviewSlot(), 0);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"PIC.BMP"});
}

// When outputFolder is set, the file goes there under the source's base name; screen mode 4 gives
// the .SCC extension.
TEST_F(PipelineTest, OutputFolderKeepsThePictureName) {
    const int source = loadUniform("PIC.BMP", 8, 8, Red);
    testing::TemporaryFolder out;
    services.outputFolder = out.path();
    ConversionSettings settings;
    settings.outputTarget = OutputToFiles;
    settings.screenMode = 4;
    convertPicture(settings, source, services);
    EXPECT_EQ(out.fileNames(), std::vector<std::string>{"PIC.SCC"});
}

/// A picture with many colours and 424 lines, so that every resampler and encoder asks the
/// callback on many lines.
std::vector<RgbPixel> gradient(int width, int height) {
    // Red is 6 per column and blue is 255 minus that, so both stay within 0..255 for widths up to
    // 43; green rises from 0 to just under 255 down the lines.
    std::vector<RgbPixel> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(makeRgbPixel(static_cast<std::uint32_t>(x * 6),
                                          static_cast<std::uint32_t>(y * 255 / height),
                                          static_cast<std::uint32_t>(255 - x * 6)));
        }
    }
    return pixels;
}

/// The calls (1-based) at which to say stop: the first and a middle call of every stage (a
/// stage begins where the percentage starts again from 0) and the very last call.
std::vector<std::size_t> stopCalls(const std::vector<std::int32_t>& percents) {
    // A stage begins at the first call and wherever a percentage falls below the one before it;
    // for percents 0, 50, 100, 0, 100 the stages begin at 0 and 3.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < percents.size(); ++i) {
        if (i == 0 || percents[i] < percents[i - 1]) {
            starts.push_back(i);
        }
    }
    std::vector<std::size_t> calls;
    // For those starts the 1-based list is 1, 2, 4, 5 and then 5 again for the last call, since
    // the middle of calls 4 to 5 is call 5; a call may appear twice.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : percents.size();
        calls.push_back(starts[k] + 1);
        calls.push_back((starts[k] + end) / 2 + 1);
    }
    calls.push_back(percents.size());
    return calls;
}

// A callback that answers false ends the conversion at once, in whichever stage it is asked:
// no further question, no message, no file, no preview, the reserved slot given back and the
// caller's reference untouched. A stop while resampling comes before the palette is chosen.
TEST_F(PipelineTest, StopAskedByTheCallbackLeavesNothingBehind) {
    // Each case first converts with a recording callback to learn where the stages lie, then
    // repeats with a callback that says stop at each chosen call.
    const int source = loadPicture("PIC.BMP", 40, 424, gradient(40, 424));
    struct Case {
        const char* label;
        std::uint32_t screenMode;
        std::uint8_t resize;
        std::uint8_t interlace;
        std::size_t stages; // resampling, then one or two encoder passes
    };
    const Case cases[] = {
        {"SCREEN5, scaling, palette encoder", 0, 1, 0, 2},
        {"SCREEN7, crop", 1, 0, 0, 2},
        {"SCREEN8 interlaced, half width", 2, 0, 1, 2},
        {"SCREEN12, diffusion's second pass", 4, 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConversionSettings base;
        base.screenMode = c.screenMode;
        base.resize = c.resize;
        base.interlace = c.interlace;
        base.outputTarget = OutputToPreview;
        std::vector<std::int32_t> percents;
        services.progress = [&percents](std::int32_t percent) {
            percents.push_back(percent);
            return true;
        };
        sources.addSourceReference(source);
        ConversionSettings whole = base;
        ASSERT_EQ(convertPicture(whole, source, services).status, ConversionStatus::Converted);
        previews.freeAllPreviews();
        const std::vector<std::size_t> calls = stopCalls(percents);
        // Each stage gives one first call and one middle call, plus the final call; any other
        // count means the stages began somewhere the case did not expect.
        ASSERT_EQ(calls.size(), 2 * c.stages + 1);

        // Files are added to the target, so a stop must also keep every file from being written.
        base.outputTarget = OutputToFiles | OutputToPreview;
        for (const std::size_t stopAt : calls) {
            SCOPED_TRACE(::testing::Message()
                         << "stop at call " << stopAt << " of " << percents.size());
            std::size_t asked = 0;
            // Returns true until the stopAt-th call, so asked equals stopAt only if the conversion
            // asks nothing more after the first false.
            services.progress = [&asked, stopAt](std::int32_t) { return ++asked < stopAt; };
            ConversionSettings settings = base;
            const ConversionResult result = convertPicture(settings, source, services);
            EXPECT_EQ(result.status, ConversionStatus::Stopped);
            EXPECT_EQ(result.previewSlot, -1);
            EXPECT_FALSE(result.files.has_value());
            EXPECT_EQ(asked, stopAt);
            EXPECT_TRUE(feedback.messages.empty());
            EXPECT_TRUE(feedback.prompts.empty());
            EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"PIC.BMP"});
            EXPECT_EQ(previews.previewCount(), 0);
            EXPECT_EQ(previews.findFreePreviewSlot(), 0);
            EXPECT_EQ(sources.slot(source).referenceCount, 1);
            // calls[1] is the middle call of the resampling stage, so a stop at or before it must
            // leave the palette in settings unchanged.
            if (stopAt <= calls[1]) {
                EXPECT_EQ(settings.palette, base.palette);
            }
        }
    }
}

// An exception of the vector kind from inside a stage is a shortage of memory like bad_alloc:
// shown, the conversion failed, the slot given back.
TEST_F(PipelineTest, LengthErrorFromAStageIsShownAsShortMemory) {
    // The callback throws length_error on its first call, and the pipeline must report it as a
    // memory shortage, with one error message and nothing left behind.
    const int source = loadUniform("PIC.BMP", 8, 8, Red);
    services.progress = [](std::int32_t) -> bool { throw std::length_error("vector"); };
    ConversionSettings settings;
    settings.resize = 1;
    const ConversionResult result = convertPicture(settings, source, services);
    EXPECT_EQ(result.status, ConversionStatus::Failed);
    EXPECT_EQ(result.previewSlot, -1);
    EXPECT_FALSE(result.files.has_value());
    ASSERT_EQ(feedback.texts(), std::vector<std::string>{"メモリ不足です。"});
    EXPECT_EQ(feedback.messages[0].caption, "Error");
    EXPECT_EQ(feedback.messages[0].owner, MessageOwner::None);
    EXPECT_EQ(previews.findFreePreviewSlot(), 0);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"PIC.BMP"});
    EXPECT_EQ(sources.slot(source).referenceCount, 1);
}

/// A 256 x 212 picture of many colours, so that every encoder has choices to make.
std::vector<RgbPixel> blendPicture() {
    // Red follows x, green follows y and blue is (7x + 3y) mod 256, which gives many distinct
    // colours that already fill the screen size without resampling.
    std::vector<RgbPixel> dots;
    for (std::uint32_t y = 0; y < 212; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            dots.push_back(makeRgbPixel(x, y, (x * 7 + y * 3) & 255));
        }
    }
    return dots;
}

TEST_F(PipelineTest, EncoderFieldChoosesTheEncoders) {
    // The picture is cropped as it is, so the engine's encoders given it directly must produce
    // what the pipeline stored, with the palette it wrote into the record.
    const std::vector<RgbPixel> picture = blendPicture();
    const int source = loadPicture("BLEND.BMP", 256, 212, picture);
    // Modes 0, 2 and 4 are combined with both encoder choices; mode 4 is checked against the YJK
    // encoders and the others against the palette-mode encoders.
    for (const std::uint32_t mode : {0u, 2u, 4u}) {
        for (const std::uint8_t encoder : {EncoderSpecified, EncoderPerceptual}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " encoder " + std::to_string(encoder));
            ConversionSettings settings;
            settings.screenMode = mode;
            settings.encoder = encoder;
            settings.outputTarget = OutputToPreview;
            // The preview stored by this conversion holds the added reference until freePreview at
            // the end of the iteration.
            sources.addSourceReference(source);
            const int slot = convertPicture(settings, source, services).previewSlot;
            ASSERT_GE(slot, 0);

            ConversionSettings expected;
            expected.screenMode = mode;
            expected.encoder = encoder;
            expected.outputTarget = OutputToPreview;
            PaletteColours palette;
            const bool perceptual = encoder == EncoderPerceptual;
            // The palette is determined on a fresh record with the same fields, so the expected
            // record receives the same write-backs the pipeline made.
            ASSERT_TRUE(
                perceptual
                    ? determinePerceptualPalette(palette, expected, picture, 256, 212, feedback)
                    : determinePalette(palette, expected, picture, 256, 212, feedback));
            // Only the first count colours of the determined palette are passed to the
            // palette-mode encoders.
            const auto colours =
                std::span(palette.colours).first(static_cast<std::size_t>(palette.count));
            std::vector<std::uint8_t> encoded(256 * 212);
            if (mode == 4) {
                perceptual ? encodePerceptualYjk(picture, 256, 212, encoded, expected, keepGoing)
                           : encodeYjk(picture, 256, 212, encoded, expected, keepGoing);
            } else if (perceptual) {
                encodePerceptualPaletteMode(picture, 256, 212, encoded, expected, keepGoing,
                                            colours);
            } else {
                encodePaletteMode(picture, 256, 212, encoded, expected, keepGoing, colours, {});
            }
            // Comparing the whole records shows that the pipeline wrote nothing into settings
            // beyond what the direct calls wrote.
            EXPECT_EQ(settings, expected);
            EXPECT_TRUE(previews.slot(slot).encodedData == encoded);
            previews.freePreview(slot);
        }
    }
}

} // namespace
} // namespace tarvelo
