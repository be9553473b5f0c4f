/*
 * Tests for SourcePictureStore, which loads BMP files into numbered slots and keeps each one's DIB
 * block without the 14-byte file header. Most tests run twice, once copying the file into memory
 * and once mapping it. Each test checks what the slot holds: the block, the path, the rows offset
 * and the reference count. It then decodes the block with decodeDib to show the pixels survived.
 * Other tests cover routing to the other-format reader, open-failure messages, the fifty-slot
 * limit, reference release, a mapped file that shrinks after loading, and adopting a clipboard
 * block.
 */
#include "pipeline/SourcePictureStore.h"

#include "engine/DibDecoder.h"
#include "support/BmpBuilder.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RecordingFeedback;
using testing::TemporaryFolder;

// Six pixels for a 3 x 2 picture, each channel a different value, so a decoder that reorders rows,
// dots or channels gives a different list.
const std::vector<RgbPixel> SmallPicture = {makeRgbPixel(1, 2, 3),    makeRgbPixel(4, 5, 6),
                                            makeRgbPixel(7, 8, 9),    makeRgbPixel(10, 11, 12),
                                            makeRgbPixel(13, 14, 15), makeRgbPixel(16, 17, 18)};

class SourcePictureStoreTest : public ::testing::Test {
protected:
    /// A 3 x 2 BMP file in the temporary folder.
    std::string smallBmp(const std::string& name = "small.bmp") {
        // The default name is reused, so each call overwrites the same file with identical bytes.
        const std::string path = folder.file(name);
        testing::writeFile(path, testing::makeBmp24(3, 2, SmallPicture));
        return path;
    }

    TemporaryFolder folder;
    RecordingFeedback feedback;
    SourcePictureStore store;
};

// Looping over both holdings means every expectation must hold whether the block is a private copy
// or a view of the mapped file.
const FileHolding Holdings[] = {FileHolding::Copied, FileHolding::Mapped};

std::string nameOf(FileHolding holding) {
    return holding == FileHolding::Copied ? "copied" : "mapped";
}

TEST_F(SourcePictureStoreTest, KeepsTheFileWithoutItsFileHeader) {
    for (const FileHolding holding : Holdings) {
        SCOPED_TRACE(nameOf(holding));
        store.setFileHolding(holding);
        const std::string path = smallBmp();
        const Bytes file = testing::readFile(path);
        const int index = store.loadBmpFile(path, feedback);
        ASSERT_EQ(index, 0);
        const SourcePictureSlot& slot = store.slot(index);
        // The block is the file from byte 14 on, so the store drops exactly the 14-byte file
        // header.
        EXPECT_EQ(slot.dibBlock, Bytes(file.begin() + 14, file.end()));
        EXPECT_EQ(slot.path, path);
        EXPECT_EQ(slot.referenceCount, 1);
        // The rows offset is relative to the block, not the file: 54 - 14 = 40.
        EXPECT_EQ(slot.rowsOffset, 40u); // the file header says 54
        EXPECT_TRUE(feedback.messages.empty());

        const std::optional<Picture> picture = decodeDib(slot.dibBlock, slot.rowsOffset);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->pixels, SmallPicture);
        // Releasing the only reference frees slot 0, so the next holding's load can assert index 0
        // again.
        store.releaseSource(index);
    }
}

TEST_F(SourcePictureStoreTest, FileLengthMagicAndPixelOffset) {
    // Builds an all-zero file with only the 'BM' magic and a little-endian pixel offset at bytes
    // 10 to 13. Acceptance therefore depends only on length, magic and offset, not on the zeroed
    // info header.
    auto fileOf = [](std::size_t length, std::uint32_t offBits = 54) {
        Bytes bytes(length, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[10 + i] = static_cast<std::uint8_t>(offBits >> (8 * i));
        }
        return bytes;
    };
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(100, 0);
    Bytes reversed = fileOf(54);
    std::swap(reversed[0], reversed[1]);
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
        std::size_t blockSize;
        std::optional<std::uint32_t> rowsOffset;
    };
    // 53 bytes is one short of 14 + 40 and is refused. An offset of 1000 gives 1000 - 14 = 986,
    // kept even though it lies past the 186-byte block. An offset of 13 points inside the file
    // header and leaves no rows offset at all.
    const Case cases[] = {
        {"53 bytes", fileOf(53), false, 0, {}},
        {"54 bytes", fileOf(54), true, 40, 40},
        {"gap before the rows", fileOf(200, 1000), true, 186, 986},
        {"offset inside the file header", fileOf(60, 13), true, 46, std::nullopt},
        {"PNG", png, false, 0, {}},
        {"magic reversed", reversed, false, 0, {}},
        {"empty", Bytes{}, false, 0, {}},
    };
    for (const FileHolding holding : Holdings) {
        store.setFileHolding(holding);
        for (const Case& c : cases) {
            SCOPED_TRACE(nameOf(holding) + " " + c.name);
            const std::string path = folder.file("case.bmp");
            testing::writeFile(path, c.bytes);
            const int index = store.loadBmpFile(path, feedback);
            // Refusing a file for its format adds no message, unlike a file that cannot be opened.
            EXPECT_TRUE(feedback.messages.empty());
            if (!c.accepted) {
                EXPECT_EQ(index, -1);
                continue;
            }
            ASSERT_GE(index, 0);
            EXPECT_EQ(store.slot(index).dibBlock, Bytes(c.bytes.begin() + 14, c.bytes.end()));
            EXPECT_EQ(store.slot(index).dibBlock.size(), c.blockSize);
            EXPECT_EQ(store.slot(index).rowsOffset, c.rowsOffset);
            store.releaseSource(index);
        }
    }
}

// loadBmpFile takes BMP files only; loadPictureFile hands every other file to the reader the
// program set, and BMP files still to the BMP loader.
TEST_F(SourcePictureStoreTest, OnlyLoadPictureFileUsesTheOtherFormatReader) {
    const std::string bmp = smallBmp();
    const std::string png = folder.file("pic.png");
    testing::writeFile(png, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    const Bytes converted = testing::makeDib24(3, 2, SmallPicture);
    struct Case {
        const char* name;
        bool readerSet;
        bool readerSucceeds;
        bool throughPictureLoader;
        // A reference is enough because bmp and png outlive the cases array.
        const std::string& path;
        bool loaded;
        int readerCalls;
    };
    const Case cases[] = {
        {"BMP through the picture loader", true, true, true, bmp, true, 0},
        {"other format through the picture loader", true, true, true, png, true, 1},
        {"reader cannot read it", true, false, true, png, false, 1},
        {"no reader set", false, true, true, png, false, 0},
        {"BMP loader ignores the reader", true, true, false, png, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case keeps one case's reader from carrying over to the next.
        SourcePictureStore pictures;
        int readerCalls = 0;
        if (c.readerSet) {
            pictures.setOtherPictureReader(
                [&](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
                    ++readerCalls;
                    // The reader returns a bare DIB with no file header, so a successful read
                    // decodes to SmallPicture. The slot keeps the PNG's path, not a converted one.
                    return c.readerSucceeds ? std::optional(converted) : std::nullopt;
                });
        }
        const int index = c.throughPictureLoader ? pictures.loadPictureFile(c.path, feedback)
                                                 : pictures.loadBmpFile(c.path, feedback);
        EXPECT_EQ(readerCalls, c.readerCalls);
        EXPECT_TRUE(feedback.messages.empty());
        if (!c.loaded) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_EQ(index, 0);
        EXPECT_EQ(pictures.slot(index).path, c.path);
        const std::optional<Picture> picture =
            decodeDib(pictures.slot(index).dibBlock, pictures.slot(index).rowsOffset);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->pixels, SmallPicture);
    }
}

TEST_F(SourcePictureStoreTest, ReportsAFileThatCannotBeOpened) {
    // The folder itself is a directory, so opening it fails just like the missing file does.
    for (const std::string& path : {folder.file("missing.bmp"), folder.path()}) {
        SCOPED_TRACE(path);
        feedback.messages.clear();
        EXPECT_EQ(store.loadBmpFile(path, feedback), -1);
        store.setOtherPictureReader([](const std::string&) { return std::nullopt; });
        EXPECT_EQ(store.loadPictureFile(path, feedback), -1);
        // Each of the two loaders adds exactly one message, and both messages have the same text.
        ASSERT_EQ(feedback.messages.size(), 2u);
        EXPECT_EQ(feedback.messages[1].text, feedback.messages[0].text);
        EXPECT_EQ(feedback.messages[0].text, path + " を開けません。");
        EXPECT_EQ(feedback.messages[0].caption, "Error");
        EXPECT_EQ(feedback.messages[0].owner, MessageOwner::None);
        EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
    }
}

TEST_F(SourcePictureStoreTest, HoldsFiftyPicturesAndThenRefuses) {
    const std::string path = smallBmp();
    for (int k = 0; k < SourcePictureStore::SlotCount; ++k) {
        // The same path loaded again takes a new slot each time; duplicates are not shared.
        ASSERT_EQ(store.loadBmpFile(path, feedback), k);
    }
    EXPECT_EQ(store.findFreeSourceSlot(), -1);
    EXPECT_EQ(store.loadBmpFile(path, feedback), -1);
    Bytes clipboard = testing::makeDib24(1, 1, {makeRgbPixel(1, 2, 3)});
    const Bytes copy = clipboard;
    // When no slot is free, the block stays with the caller; adoptDibBlock takes it only on
    // success.
    EXPECT_EQ(store.adoptDibBlock(clipboard), -1);
    EXPECT_EQ(clipboard, copy); // still the caller's
    EXPECT_TRUE(feedback.messages.empty());

    store.releaseSource(7);
    store.releaseSource(30);
    // Slots 7 and 30 each had one reference, so both are free again, and a new load takes the
    // lower one.
    EXPECT_EQ(store.loadBmpFile(path, feedback), 7); // the lowest free slot
}

// A mapped file that another program shortens after loading: the bytes it lost read as zeros,
// exactly as if the shorter file had been read, and reading them ends nothing.
TEST_F(SourcePictureStoreTest, AMappedFileThatShrinksReadsAsAShortRead) {
    // A fixed seed gives the same pixels on every run. The mask keeps each dot within 24 bits.
    std::mt19937 random(77);
    std::vector<RgbPixel> pixels(64 * 96);
    for (RgbPixel& dot : pixels) {
        dot = random() & 0xFFFFFFu;
    }
    // Each row is 64 * 3 = 192 bytes and there are 96 rows, so 18,432 + 54 = 18,486 bytes, which
    // lies past 4 * 4096 and within five pages.
    const Bytes file = testing::makeBmp24(64, 96, pixels); // 18,486 bytes: five pages
    for (const std::size_t shortened :
         {std::size_t{54}, std::size_t{4096 + 100}, std::size_t{9000}}) {
        SCOPED_TRACE(shortened);
        const std::string path = folder.file("shrinking.bmp");
        testing::writeFile(path, file);
        store.setFileHolding(FileHolding::Mapped);
        const int index = store.loadBmpFile(path, feedback);
        ASSERT_EQ(index, 0);
        std::filesystem::resize_file(path, shortened);

        Bytes expected(file.begin() + 14, file.end());
        // The block starts 14 bytes into the file, so the zeros start at shortened - 14 (e.g. 8986
        // for 9000).
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(shortened - 14), expected.end(),
                  0);
        const SourcePictureSlot& slot = store.slot(index);
        EXPECT_EQ(slot.dibBlock, expected);
        const std::optional<Picture> picture = decodeDib(slot.dibBlock, slot.rowsOffset);
        // Both decodes use the slot's rows offset, so any pixel difference can only come from the
        // mapped bytes.
        const std::optional<Picture> shortRead = decodeDib(expected, slot.rowsOffset);
        ASSERT_TRUE(picture && shortRead);
        EXPECT_EQ(picture->pixels, shortRead->pixels);
        store.releaseSource(index);
    }
}

TEST_F(SourcePictureStoreTest, KeepsThePictureUntilTheLastHolderReleases) {
    const int index = store.loadBmpFile(smallBmp(), feedback);
    ASSERT_EQ(index, 0);
    // A copy taken now shows that the block stays unchanged while one reference remains.
    const Bytes block(store.slot(index).dibBlock.begin(), store.slot(index).dibBlock.end());
    store.addSourceReference(index); // a second preview made from the picture

    store.releaseSource(index);
    ASSERT_TRUE(store.isOccupied(index));
    EXPECT_EQ(store.slot(index).referenceCount, 1);
    EXPECT_EQ(store.slot(index).dibBlock, block);

    store.releaseSource(index);
    EXPECT_FALSE(store.isOccupied(index));
    // The last release frees the slot and empties its block.
    EXPECT_TRUE(store.slot(index).dibBlock.empty());

    store.releaseSource(index); // a free slot is left alone
    EXPECT_EQ(store.slot(index).referenceCount, 0);
    store.releaseSource(-1);
    // Out-of-range indexes are ignored as well, and slot 0 is still the first free one.
    store.releaseSource(SourcePictureStore::SlotCount);
    EXPECT_EQ(store.findFreeSourceSlot(), 0);
}

TEST_F(SourcePictureStoreTest, AdoptsAClipboardBlockWithoutPath) {
    // Filling slot 0 first shows that adoption also takes the lowest free slot.
    ASSERT_EQ(store.loadBmpFile(smallBmp(), feedback), 0);
    Bytes clipboard = testing::makeDib24(3, 2, SmallPicture);
    const Bytes copy = clipboard;
    const int index = store.adoptDibBlock(clipboard);
    ASSERT_EQ(index, 1);
    const SourcePictureSlot& slot = store.slot(index);
    EXPECT_EQ(slot.dibBlock, copy);
    EXPECT_TRUE(slot.path.empty());
    // A clipboard block has no file header to take an offset from, yet decodeDib still yields the
    // pixels below.
    EXPECT_FALSE(slot.rowsOffset.has_value());
    EXPECT_EQ(slot.referenceCount, 1);
    // The caller's vector is emptied because the store has taken the block.
    EXPECT_TRUE(clipboard.empty()); // the store owns it now

    const std::optional<Picture> picture = decodeDib(slot.dibBlock, slot.rowsOffset);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pixels, SmallPicture);
}

} // namespace
} // namespace tarvelo
