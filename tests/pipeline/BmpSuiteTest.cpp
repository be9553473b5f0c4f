/*
 * Runs the program's BMP loading and DIB decoding over the shared suite of BMP test files in the
 * corpus folder. Each test loads a file through SourcePictureStore::loadBmpFile, which keeps the
 * DIB block and the offset of its rows, and passes both to decodeDib. The files are checked in
 * four ways: against the expected set of refusals, against other encodings of the same picture,
 * against an independent reading of the raw file bytes, and for the part the file header's row
 * offset plays. A negative index from the store counts as a refusal, and loadAndDecode turns it
 * into an empty optional.
 */
#include "engine/DibDecoder.h"
#include "pipeline/SourcePictureStore.h"

#include "support/BmpBuilder.h"
#include "support/Corpus.h"
#include "support/RecordingFeedback.h"
#include "support/SamePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::expectSamePicture;

/// The BMP suite's files; skipped when the shared pictures are not there.
class BmpSuite : public testing::CorpusTest {};

// Names are relative to the suite folder, such as "g/pal8.bmp", or a bare folder name such as "g"
// when listing a folder.
std::string suitePath(const std::string& name) {
    return testing::corpusDir() + "/bmpsuite/" + name;
}

/// Loads and decodes a file the way the program does.
std::optional<Picture> loadAndDecode(const std::string& name) {
    // A fresh store and feedback recorder per call, so loads share no slots; the messages a
    // refusal records are not examined here.
    SourcePictureStore store;
    testing::RecordingFeedback feedback;
    const int index = store.loadBmpFile(suitePath(name), feedback);
    // A negative index is the store's refusal, and decoding is not attempted.
    if (index < 0) {
        return std::nullopt;
    }
    const SourcePictureSlot& slot = store.slot(index);
    // Decoded with the row offset the store recorded, as the program does; decodeDib may still
    // give no picture, which also counts as refused.
    return decodeDib(slot.dibBlock, slot.rowsOffset);
}

/// The files that are turned away, and why.
const std::set<std::string> RefusedFiles = {
    "b/badbitcount.bmp",    // 30000 bits per pixel
    "b/badpalettesize.bmp", // a colour table far beyond the file
    "b/badrle.bmp",         // run-length
    "b/badwidth.bmp",       // negative width
    "b/reallybig.bmp",      // 3000000 x 2000000
    "b/rletopdown.bmp",     // run-length, top-down
    "b/shortfile.bmp",      // rows cut off
    "g/pal4rle.bmp",        // run-length
    "g/pal8os2.bmp",        // 12-byte header
    "g/pal8rle.bmp",        // run-length
    "g/pal8topdown.bmp",    // negative height
    "q/pal2.bmp",           // 2 bits per pixel
    "q/pal4rletrns.bmp",    // run-length
    "q/pal8os2sp.bmp",      // 12-byte header
    "q/pal8os2v2-16.bmp",   // 16-byte header
    "q/pal8rletrns.bmp",    // run-length
    "q/rgb24jpeg.bmp",      // embedded JPEG
    "q/rgb24png.bmp",       // embedded PNG
    "q/rgba32abf.bmp",      // alpha bit fields
};

// Every .bmp file in g, q and b must decode exactly when it is not listed in RefusedFiles, and a
// decoded picture must hold width times height dots.
TEST_F(BmpSuite, EveryFileIsDecodedOrRefusedAsExpected) {
    int files = 0;
    for (const char* folder : {"g", "q", "b"}) {
        for (const auto& entry : std::filesystem::directory_iterator(suitePath(folder))) {
            // Only the suite's own pictures count; a converter run on the folder leaves its
            // screen files beside them.
            if (entry.path().extension() != ".bmp") {
                continue;
            }
            const std::string name = std::string(folder) + "/" + entry.path().filename().string();
            SCOPED_TRACE(name);
            ++files;
            const std::optional<Picture> picture = loadAndDecode(name);
            // The check goes both ways: a listed file that decodes fails the test as surely as an
            // unlisted file that is refused.
            EXPECT_EQ(picture.has_value(), !RefusedFiles.contains(name));
            if (picture) {
                // Both sizes are widened to size_t before multiplying, so a large width times
                // height cannot overflow int.
                EXPECT_EQ(picture->pixels.size(), static_cast<std::size_t>(picture->width) *
                                                      static_cast<std::size_t>(picture->height));
            }
        }
    }
    // 60 is the number of .bmp files the three folders are expected to hold, so a missing or extra
    // file changes the count; the message names the corpus folder.
    EXPECT_EQ(files, 60) << "the BMP suite under " << testing::corpusDir() << " is incomplete";
}

// Each reference must decode to the same picture as files that store it another way: other bit
// depths or masks, larger headers, profiles, oversized or offset colour tables, and header fields
// that are wrong but harmless to decoding.
TEST_F(BmpSuite, EncodingsOfOnePictureDecodeAlike) {
    struct Case {
        const char* reference;
        std::vector<const char*> others;
    };
    const Case cases[] = {
        {"g/rgb24.bmp",
         {"g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "q/rgb24largepal.bmp",
          "q/rgb24lprof.bmp", "q/rgb24prof.bmp", "q/rgb32bf-xbgr.bmp", "q/rgb32fakealpha.bmp",
          "q/rgb32h52.bmp"}},
        {"g/pal8.bmp",
         {"g/pal8-0.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "q/pal8offs.bmp", "q/pal8os2v2.bmp",
          "q/pal8oversizepal.bmp"}},
        {"g/pal1.bmp",
         {"g/pal1wb.bmp", "b/badbitssize.bmp", "b/baddens1.bmp", "b/baddens2.bmp",
          "b/badfilesize.bmp", "b/badheadersize.bmp", "b/badplanes.bmp"}},
        {"q/rgba32.bmp", {"q/rgba32h56.bmp"}},
    };
    for (const Case& c : cases) {
        // A reference that fails to decode stops the whole test, since nothing could be compared
        // with it.
        const std::optional<Picture> reference = loadAndDecode(c.reference);
        ASSERT_TRUE(reference.has_value()) << c.reference;
        for (const char* other : c.others) {
            SCOPED_TRACE(std::string(other) + " against " + c.reference);
            const std::optional<Picture> picture = loadAndDecode(other);
            ASSERT_TRUE(picture.has_value());
            expectSamePicture(*picture, *reference);
        }
    }
}

// Reads an unsigned little-endian value of 1 to 4 bytes, walking from the last byte down so that
// earlier bytes end lower: bytes 0x34 0x12 with bytes = 2 give 0x1234. file.at throws on a read
// past the end.
std::uint32_t fileLe(const Bytes& file, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | file.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

/// Dot (x, y), counted from the top left, read straight from the bytes of a BMP file with a
/// 40-byte header: rows from the file header's offset, bottom line first, each row a whole
/// number of 32-bit words. 16-bit files are 5-5-5, or 5-6-5 when they have masks.
RgbPixel dotFromFile(const Bytes& file, int x, int y) {
    // Offsets 18, 22 and 28 hold width, height and bit count in the 40-byte header that follows
    // the 14-byte file header.
    const std::uint32_t width = fileLe(file, 18, 4);
    const std::uint32_t height = fileLe(file, 22, 4);
    const std::uint32_t bits = fileLe(file, 28, 2);
    // Rows are rounded up to whole 32-bit words: width 127 at 8 bits gives (1016 + 31) / 32 * 4 =
    // 128 bytes.
    const std::size_t rowBytes = (width * bits + 31) / 32 * 4;
    // Offset 10 of the file header is where the rows begin; with the bottom line first, line y
    // lies height - 1 - y rows in.
    const std::size_t row =
        fileLe(file, 10, 4) + (height - 1 - static_cast<std::uint32_t>(y)) * rowBytes;
    const std::size_t bitAt = static_cast<std::size_t>(x) * bits;
    const std::size_t at = row + bitAt / 8;
    // 24- and 32-bit dots store blue, green and red in that order, so the bytes are read in
    // reverse.
    if (bits == 24 || bits == 32) {
        return makeRgbPixel(file.at(at + 2), file.at(at + 1), file.at(at));
    }
    if (bits == 16) {
        const std::uint32_t v = fileLe(file, at, 2);
        // Offset 30 is the compression field; 3 means bit fields, which this reader takes as 5-6-5
        // without reading the masks. Each channel is scaled by 255 over its top value, so 31 gives
        // 255 and 16 gives 131.
        if (fileLe(file, 30, 4) == 3) {
            return makeRgbPixel((v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63,
                                (v & 31) * 255 / 31);
        }
        // Without masks a 16-bit dot is 5-5-5, and its top bit is ignored.
        return makeRgbPixel(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31,
                            (v & 31) * 255 / 31);
    }
    // Indexed dots are packed from the high bits of each byte: at 4 bits, x = 3 gives bitAt 12, so
    // byte 1 with a shift of 8 - 4 - 4 = 0, which is the low nibble.
    const unsigned index = (file.at(at) >> (8 - bits - bitAt % 8)) & ((1u << bits) - 1);
    // Offset 46 is the number of colours used, where 0 stands for the full table of 2^bits
    // entries.
    const std::uint32_t listed = fileLe(file, 46, 4);
    // An index beyond the listed entries reads as black, so the decoder is expected to give black
    // for such indices too, as in b/pal8badindex.bmp.
    if (index >= (listed == 0 ? 1u << bits : listed)) {
        return makeRgbPixel(0, 0, 0);
    }
    // The colour table starts at 54, just after the two headers, with four bytes per entry: blue,
    // green, red and one unused.
    const std::size_t entry = 54 + 4 * std::size_t{index};
    return makeRgbPixel(file.at(entry + 2), file.at(entry + 1), file.at(entry));
}

// The decoded picture must agree with dotFromFile's own reading of the bytes, in size and in every
// dot.
TEST_F(BmpSuite, DotsMatchAReadingOfTheFileBytes) {
    for (const char* name :
         {"g/pal1.bmp", "g/pal1bg.bmp", "q/pal1p1.bmp", "g/pal4.bmp", "g/pal8.bmp",
          "g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp", "g/pal8nonsquare.bmp",
          "b/pal8badindex.bmp", "g/rgb16.bmp", "g/rgb16-565.bmp", "g/rgb16-565pal.bmp",
          "g/rgb24.bmp", "g/rgb32.bmp"}) {
        SCOPED_TRACE(name);
        const Bytes file = testing::readFile(suitePath(name));
        const std::optional<Picture> picture = loadAndDecode(name);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, static_cast<std::int32_t>(fileLe(file, 18, 4)));
        EXPECT_EQ(picture->height, static_cast<std::int32_t>(fileLe(file, 22, 4)));
        // Filled line by line from the top left, the same order in which the decoded pixels are
        // compared.
        Picture expected{picture->width, picture->height, {}};
        for (int y = 0; y < picture->height; ++y) {
            for (int x = 0; x < picture->width; ++x) {
                expected.pixels.push_back(dotFromFile(file, x, y));
            }
        }
        expectSamePicture(*picture, expected);
    }
}

// Channels of 11, 11 and 10 bits scaled to 8 bits may round differently from the 24-bit file, so
// each channel of each dot may be at most one step off.
TEST_F(BmpSuite, ElevenElevenTenMasksStayWithinOneStepOfTheEightBitPicture) {
    const std::optional<Picture> reference = loadAndDecode("g/rgb24.bmp");
    const std::optional<Picture> picture = loadAndDecode("q/rgb32-111110.bmp");
    ASSERT_TRUE(reference.has_value() && picture.has_value());
    ASSERT_EQ(picture->pixels.size(), reference->pixels.size());
    int largest = 0;
    for (std::size_t k = 0; k < picture->pixels.size(); ++k) {
        const RgbPixel p = picture->pixels[k];
        const RgbPixel r = reference->pixels[k];
        largest = std::max({largest, std::abs(redOf(p) - redOf(r)),
                            std::abs(greenOf(p) - greenOf(r)), std::abs(blueOf(p) - blueOf(r))});
    }
    EXPECT_LE(largest, 1);
}

// The stored rowsOffset must follow the file header's offset field rather than the end of the
// colour table.
TEST_F(BmpSuite, RowsAfterAGapNeedTheFileHeadersOffset) {
    // q/pal8offs.bmp has 100 unused bytes between its colour table and its rows.
    SourcePictureStore store;
    testing::RecordingFeedback feedback;
    const int index = store.loadBmpFile(suitePath("q/pal8offs.bmp"), feedback);
    ASSERT_GE(index, 0);
    const SourcePictureSlot& slot = store.slot(index);
    // The file gives its rows at 1162 counting its 14-byte file header, while the slot counts from
    // the start of the DIB block, hence the minus 14.
    EXPECT_EQ(slot.rowsOffset, 1162u - 14u);
    const std::optional<Picture> withOffset = decodeDib(slot.dibBlock, slot.rowsOffset);
    // Without the offset the decoder takes the rows to start right after the colour table, 100
    // bytes too early, so this picture must differ from g/pal8.bmp.
    const std::optional<Picture> withoutOffset = decodeDib(slot.dibBlock);
    const std::optional<Picture> plain = loadAndDecode("g/pal8.bmp");
    ASSERT_TRUE(withOffset.has_value() && withoutOffset.has_value() && plain.has_value());
    EXPECT_EQ(withOffset->pixels, plain->pixels);
    EXPECT_NE(withoutOffset->pixels, plain->pixels);
}

// These true-colour files also carry a colour table; rows found from the header alone must start
// where the file header's offset says, so decoding with or without rowsOffset must agree.
TEST_F(BmpSuite, TrueColourRowsFollowTheirColourTableWithoutAFileHeader) {
    // As a clipboard block carries them: no file header tells where the rows start.
    for (const char* name : {"g/rgb24pal.bmp", "g/rgb16-565pal.bmp", "q/rgb24largepal.bmp"}) {
        SCOPED_TRACE(name);
        SourcePictureStore store;
        testing::RecordingFeedback feedback;
        const int index = store.loadBmpFile(suitePath(name), feedback);
        ASSERT_GE(index, 0);
        const SourcePictureSlot& slot = store.slot(index);
        const std::optional<Picture> withOffset = decodeDib(slot.dibBlock, slot.rowsOffset);
        const std::optional<Picture> withoutOffset = decodeDib(slot.dibBlock);
        ASSERT_TRUE(withOffset.has_value() && withoutOffset.has_value());
        expectSamePicture(*withoutOffset, *withOffset);
    }
}

} // namespace
} // namespace tarvelo
