#include "engine/DibDecoder.h"

#include "engine/ByteOrder.h"
#include "engine/VectorUnits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#if TARVELO_X86_VECTORS
#include <immintrin.h>
#endif

namespace tarvelo {

namespace {

constexpr std::size_t InfoHeaderSize = 40;
// Headers of 52 bytes and more (the 52/56-byte variants, V4 and V5) carry the red, green and
// blue masks at offsets 40, 44 and 48; a 40-byte header is followed by them instead.
constexpr std::size_t MasksInsideHeaderSize = 52;
constexpr std::size_t MasksSize = 12;
constexpr std::size_t TableEntrySize = 4;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionBitFields = 3;
// 2^28 dots make a 1 GiB output; no picture meant for a 512 x 424 screen comes near it, and
// refusing before allocating keeps a lying header from exhausting memory.
constexpr std::uint64_t MaxDots = std::uint64_t{1} << 28;

enum class DotLayout { Indexed, BitFields16, Rgb24, BitFields32 };

struct DibHeader {
    std::size_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colourCount = 0;
    DotLayout layout = DotLayout::Rgb24;
};

/// One colour channel of a bit-field dot: (v & mask) >> shift scaled from 0..maximum to 0..255.
struct ChannelMask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;
};

struct BitFields {
    ChannelMask red;
    ChannelMask green;
    ChannelMask blue;
};

/// Where the parts of the block are, and what the dots mean.
struct DibLayout {
    std::vector<RgbPixel> palette; // exactly 2^bits entries for indexed pictures
    BitFields fields;
    /// Red, green and blue bit-field values scaled to 0..255, for fields of up to 8 bits.
    std::array<std::array<std::uint8_t, 256>, 3> scaledFields{};
    std::size_t rowsStart = 0;
    std::size_t stride = 0;
};

std::optional<DotLayout> dotLayoutFor(unsigned bitCount) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
        return DotLayout::Indexed;
    case 16:
        return DotLayout::BitFields16;
    case 24:
        return DotLayout::Rgb24;
    case 32:
        return DotLayout::BitFields32;
    default:
        return std::nullopt;
    }
}

std::optional<DibHeader> parseHeader(std::span<const std::uint8_t> block) {
    if (block.size() < InfoHeaderSize) {
        return std::nullopt;
    }
    DibHeader header;
    const std::uint32_t headerSize = readLe32(block, 0);
    if (headerSize < InfoHeaderSize || headerSize > block.size()) {
        return std::nullopt; // 12- and 16-byte OS/2 headers lay out their fields differently
    }
    header.headerSize = headerSize;
    header.width = readLe32Signed(block, 4);
    header.height = readLe32Signed(block, 8);
    header.bitCount = readLe16(block, 14);
    header.compression = readLe32(block, 16);
    header.colourCount = readLe32(block, 32);
    const std::optional<DotLayout> layout = dotLayoutFor(header.bitCount);
    const bool supportedCompression =
        header.compression == CompressionNone || header.compression == CompressionBitFields;
    // Negative heights are top-down pictures, which are not supported.
    if (!layout || !supportedCompression || header.width < 0 || header.height < 0) {
        return std::nullopt;
    }
    header.layout = *layout;
    return header;
}

ChannelMask channelMask(std::uint32_t mask) {
    if (mask == 0) {
        return {};
    }
    const int shift = std::countr_zero(mask);
    return {mask, shift, mask >> shift};
}

BitFields bitFields(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return {channelMask(red), channelMask(green), channelMask(blue)};
}

bool usesBitFields(const DibHeader& header) {
    const bool wideDots =
        header.layout == DotLayout::BitFields16 || header.layout == DotLayout::BitFields32;
    return wideDots && header.compression == CompressionBitFields;
}

/// The masks of the dots; without compression 3, 16 bits are 5-5-5 and 32 bits are plain
/// blue, green, red bytes. Returns where the colour table starts, or nothing when the masks
/// lie beyond the block.
std::optional<std::size_t> readBitFields(std::span<const std::uint8_t> block,
                                         const DibHeader& header, BitFields& fields) {
    if (!usesBitFields(header)) {
        fields = header.layout == DotLayout::BitFields16 ? bitFields(0x7C00, 0x03E0, 0x001F)
                                                         : bitFields(0xFF0000, 0xFF00, 0xFF);
        return header.headerSize;
    }
    const bool insideHeader = header.headerSize >= MasksInsideHeaderSize;
    const std::size_t masksAt = insideHeader ? InfoHeaderSize : header.headerSize;
    if (block.size() - masksAt < MasksSize) {
        return std::nullopt;
    }
    fields = bitFields(readLe32(block, masksAt), readLe32(block, masksAt + 4),
                       readLe32(block, masksAt + 8));
    return insideHeader ? header.headerSize : header.headerSize + MasksSize;
}

/// Reads the colour table into `palette` (2^bits entries, black beyond the table) and returns
/// where the table ends, or nothing when it does not fit in the block. Pictures of 16 bits and
/// more have a table only when biClrUsed says so; it merely precedes the rows.
std::optional<std::size_t> readColourTable(std::span<const std::uint8_t> block,
                                           const DibHeader& header, std::size_t tableStart,
                                           std::vector<RgbPixel>& palette) {
    const bool indexed = header.layout == DotLayout::Indexed;
    const std::uint64_t colourLimit = indexed ? std::uint64_t{1} << header.bitCount : 0;
    const std::uint64_t entries =
        header.colourCount == 0 ? colourLimit : std::uint64_t{header.colourCount};
    if (entries * TableEntrySize > block.size() - tableStart) {
        return std::nullopt;
    }
    palette.assign(static_cast<std::size_t>(colourLimit), makeRgbPixel(0, 0, 0));
    const std::size_t colours = static_cast<std::size_t>(std::min(entries, colourLimit));
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t at = tableStart + i * TableEntrySize;
        palette[i] = makeRgbPixel(block[at + 2], block[at + 1], block[at]);
    }
    return tableStart + static_cast<std::size_t>(entries * TableEntrySize);
}

std::optional<DibLayout> locateParts(std::span<const std::uint8_t> block, const DibHeader& header,
                                     std::optional<std::uint32_t> rowsOffset) {
    DibLayout layout;
    const std::optional<std::size_t> tableStart = readBitFields(block, header, layout.fields);
    if (!tableStart) {
        return std::nullopt;
    }
    const std::optional<std::size_t> tableEnd =
        readColourTable(block, header, *tableStart, layout.palette);
    if (!tableEnd) {
        return std::nullopt;
    }
    // A BMP file may leave a gap before its rows; its header's offset is trusted only where it
    // cannot make the rows overlap the table or start past the data.
    const bool offsetUsable = rowsOffset && *rowsOffset >= *tableEnd && *rowsOffset < block.size();
    layout.rowsStart = offsetUsable ? *rowsOffset : *tableEnd;
    // Every row fills whole 4-byte words.
    const std::uint64_t rowBits =
        std::uint64_t{static_cast<std::uint32_t>(header.width)} * header.bitCount;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t rowsSize = stride * static_cast<std::uint32_t>(header.height);
    if (rowsSize > block.size() - layout.rowsStart) {
        return std::nullopt;
    }
    layout.stride = static_cast<std::size_t>(stride);
    return layout;
}

// The row decoders: one per kind of dot, each a plain loop over the row without a choice per
// dot. Every row lies inside the block (checked when it was opened).

/// Indexed dots of `Bits` bits, the leftmost in the most significant bits of a byte. The table
/// has an entry for every possible index (black beyond the picture's own table).
template <unsigned Bits>
void decodeIndexedRow(std::span<const std::uint8_t> row, const DibLayout& layout,
                      std::span<RgbPixel> line) {
    const RgbPixel* const table = layout.palette.data();
    const std::uint8_t* const bytes = row.data();
    constexpr unsigned PerByte = 8 / Bits;
    constexpr unsigned Mask = (1u << Bits) - 1;
    for (std::size_t x = 0; x < line.size(); ++x) {
        const unsigned shift = Bits * (PerByte - 1 - static_cast<unsigned>(x % PerByte));
        line[x] = table[(unsigned{bytes[x / PerByte]} >> shift) & Mask];
    }
}

std::uint32_t channelValue(std::uint32_t dot, const ChannelMask& channel) {
    if (channel.maximum == 0) {
        return 0;
    }
    // 64 bits: a 32-bit field times 255 does not fit in 32. The division truncates, so only
    // the full field value reaches 255 (a 5-bit 1 gives 8, a 6-bit 1 gives 4).
    const std::uint64_t value = (dot & channel.mask) >> channel.shift;
    return static_cast<std::uint32_t>(value * 255 / channel.maximum);
}

/// Fields of up to 8 bits (5-5-5, 5-6-5 and 8-8-8 among them) scale through a table of their
/// values; wider ones divide.
constexpr std::uint32_t LargestTabledField = 255;

/// Dots of `Bytes` bytes with bit-field masks.
template <std::size_t Bytes>
void decodeBitFieldsRow(std::span<const std::uint8_t> row, const DibLayout& layout,
                        std::span<RgbPixel> line) {
    const BitFields& f = layout.fields;
    const std::uint8_t* const bytes = row.data();
    const auto dotAt = [bytes](std::size_t x) {
        const std::uint8_t* const dot = bytes + Bytes * x;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < Bytes; ++i) {
            value |= std::uint32_t{dot[i]} << (8 * i);
        }
        return value;
    };
    if (f.red.maximum > LargestTabledField || f.green.maximum > LargestTabledField ||
        f.blue.maximum > LargestTabledField) {
        for (std::size_t x = 0; x < line.size(); ++x) {
            const std::uint32_t dot = dotAt(x);
            line[x] = makeRgbPixel(channelValue(dot, f.red), channelValue(dot, f.green),
                                   channelValue(dot, f.blue));
        }
        return;
    }
    const auto& scaled = layout.scaledFields;
    for (std::size_t x = 0; x < line.size(); ++x) {
        const std::uint32_t dot = dotAt(x);
        line[x] = makeRgbPixel(scaled[0][(dot & f.red.mask) >> f.red.shift],
                               scaled[1][(dot & f.green.mask) >> f.green.shift],
                               scaled[2][(dot & f.blue.mask) >> f.blue.shift]);
    }
}

/// Blue, green, red bytes (and, with 32 bits, an ignored fourth) to red, green, blue: a
/// little-endian word b | g << 8 | r << 16 | x << 24, byte-swapped and shifted down by 8, is
/// r | g << 8 | b << 16. Each dot but the last of a 24-bit row reads its word whole; the last
/// reads its three bytes alone, as the row may end with them.
template <std::size_t Bytes>
void decodeBgrRow(std::span<const std::uint8_t> row, const DibLayout&, std::span<RgbPixel> line) {
    const std::uint8_t* const bytes = row.data();
    const std::size_t whole = Bytes == 4 ? line.size() : line.size() - (line.empty() ? 0 : 1);
    for (std::size_t x = 0; x < whole; ++x) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + Bytes * x, sizeof word);
        line[x] = __builtin_bswap32(word) >> 8;
    }
    for (std::size_t x = whole; x < line.size(); ++x) {
        line[x] = makeRgbPixel(bytes[Bytes * x + 2], bytes[Bytes * x + 1], bytes[Bytes * x]);
    }
}

#if TARVELO_X86_VECTORS
/// 24-bit rows eight dots at a time: 24 bytes of blue, green, red spread over the two halves of
/// a register (bytes 0..11 and 12..23, each half read with four bytes to spare), then one byte
/// shuffle per half turns each twelve into four dots. Each step reads 32 bytes, so the last dots
/// (at least three) are left to the plain loop.
__attribute__((target("avx2"))) void decodeBgr24Avx2(std::span<const std::uint8_t> row,
                                                     const DibLayout& layout,
                                                     std::span<RgbPixel> line) {
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2,
                                           1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    std::size_t x = 0;
    for (; 3 * x + 32 <= 3 * line.size(); x += 8) {
        const __m256i bytes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.data() + 3 * x));
        const __m256i dots = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bytes, spread), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line.data() + x), dots);
    }
    decodeBgrRow<3>(row.subspan(3 * x), layout, line.subspan(x));
}
#endif

using RowDecoder = void (*)(std::span<const std::uint8_t>, const DibLayout&, std::span<RgbPixel>);

/// 32-bit dots with the masks a plain 32-bit picture has: blue, green, red bytes.
bool plainBgr32(const BitFields& f) {
    return f.red.mask == 0xFF0000 && f.green.mask == 0xFF00 && f.blue.mask == 0xFF;
}

RowDecoder rowDecoderFor(const DibHeader& header, const DibLayout& layout) {
    switch (header.layout) {
    case DotLayout::Indexed:
        return header.bitCount == 1   ? decodeIndexedRow<1>
               : header.bitCount == 4 ? decodeIndexedRow<4>
                                      : decodeIndexedRow<8>;
    case DotLayout::BitFields16:
        return decodeBitFieldsRow<2>;
    case DotLayout::BitFields32:
        return plainBgr32(layout.fields) ? decodeBgrRow<4> : decodeBitFieldsRow<4>;
    case DotLayout::Rgb24:
#if TARVELO_X86_VECTORS
        if (vectorUnits().avx2) {
            return decodeBgr24Avx2;
        }
#endif
        return decodeBgrRow<3>;
    }
    return nullptr;
}

/// The scaled value of every field value of each channel, for fields small enough to table.
void tableFields(DibLayout& layout) {
    const ChannelMask* channels[] = {&layout.fields.red, &layout.fields.green, &layout.fields.blue};
    for (std::size_t c = 0; c < 3; ++c) {
        const ChannelMask& channel = *channels[c];
        if (channel.maximum > LargestTabledField) {
            continue;
        }
        for (std::uint32_t value = 0; value <= channel.maximum; ++value) {
            layout.scaledFields[c][value] =
                static_cast<std::uint8_t>(channelValue(value << channel.shift, channel));
        }
    }
}

} // namespace

struct DibLines::Parts {
    std::span<const std::uint8_t> block;
    DibHeader header;
    DibLayout layout;
    RowDecoder decodeRow = nullptr;
};

std::optional<DibLines> DibLines::open(std::span<const std::uint8_t> block,
                                       std::optional<std::uint32_t> rowsOffset) {
    const std::optional<DibHeader> header = parseHeader(block);
    if (!header) {
        return std::nullopt;
    }
    const std::uint64_t dots = std::uint64_t{static_cast<std::uint32_t>(header->width)} *
                               static_cast<std::uint32_t>(header->height);
    if (dots > MaxDots) {
        return std::nullopt;
    }
    std::optional<DibLayout> layout = locateParts(block, *header, rowsOffset);
    if (!layout) {
        return std::nullopt;
    }
    tableFields(*layout);
    const RowDecoder decodeRow = rowDecoderFor(*header, *layout);
    return DibLines(
        std::make_shared<const Parts>(Parts{block, *header, std::move(*layout), decodeRow}));
}

std::int32_t DibLines::width() const {
    return m_parts->header.width;
}

std::int32_t DibLines::height() const {
    return m_parts->header.height;
}

void DibLines::decodeLine(std::int32_t y, std::span<RgbPixel> line) const {
    const Parts& parts = *m_parts;
    const auto height = static_cast<std::size_t>(parts.header.height);
    // The block holds the bottom line first; the picture starts with the top line.
    const std::size_t rowAt =
        parts.layout.rowsStart + (height - 1 - static_cast<std::size_t>(y)) * parts.layout.stride;
    parts.decodeRow(parts.block.subspan(rowAt, parts.layout.stride), parts.layout,
                    line.first(static_cast<std::size_t>(parts.header.width)));
}

const RgbPixel* DibLines::line(std::int32_t y, RgbPixel* scratch) const {
    decodeLine(y, std::span(scratch, static_cast<std::size_t>(m_parts->header.width)));
    return scratch;
}

std::optional<Picture> decodeDib(std::span<const std::uint8_t> block,
                                 std::optional<std::uint32_t> rowsOffset) {
    std::optional<DibLines> lines;
    try {
        lines = DibLines::open(block, rowsOffset);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!lines) {
        return std::nullopt;
    }
    Picture picture;
    picture.width = lines->width();
    picture.height = lines->height();
    const auto width = static_cast<std::size_t>(picture.width);
    try {
        picture.pixels.resize(width * static_cast<std::size_t>(picture.height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // An empty picture has no dots to decode, however many empty rows it claims.
    if (!picture.pixels.empty()) {
        const std::span<RgbPixel> pixels(picture.pixels);
        for (std::int32_t y = 0; y < picture.height; ++y) {
            lines->decodeLine(y, pixels.subspan(static_cast<std::size_t>(y) * width, width));
        }
    }
    return picture;
}

} // namespace tarvelo
