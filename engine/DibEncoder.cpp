/*
 * Writes pictures as packed 24-bit DIB blocks. dib24Header fills the 40-byte info header.
 * encodeDib24 sizes a block for that header plus the padded rows, copies the header in, then fills
 * the rows bottom line first. Header fields it leaves unwritten, such as compression and colours
 * used, stay zero, which means uncompressed with no colour table.
 */
#include "engine/DibEncoder.h"

#include "engine/ByteOrder.h"

namespace tarvelo {

std::array<std::uint8_t, DibInfoHeaderSize> dib24Header(std::int32_t width, std::int32_t height) {
    std::array<std::uint8_t, DibInfoHeaderSize> header{};
    // This is the padded row size times the height. Width 5 gives a stride of (15 + 3) / 4 * 4 =
    // 16, so 3 lines take 48 bytes.
    const auto imageSize = dib24Stride(width) * static_cast<std::size_t>(height);
    writeLe32(header, 0, DibInfoHeaderSize);
    writeLe32(header, 4, static_cast<std::uint32_t>(width));
    writeLe32(header, 8, static_cast<std::uint32_t>(height)); // positive: bottom line first
    writeLe16(header, 12, 1);                                 // planes
    writeLe16(header, 14, 24);                                // bits per dot
    writeLe32(header, 20, static_cast<std::uint32_t>(imageSize));
    // 72 dots per inch, as most programs write it.
    writeLe32(header, 24, 2835);
    writeLe32(header, 28, 2835);
    return header;
}

std::vector<std::uint8_t> encodeDib24(const Picture& picture) {
    const std::size_t stride = dib24Stride(picture.width);
    const auto width = static_cast<std::size_t>(picture.width);
    // The vector zero-fills, so each row's padding bytes stay 0.
    std::vector<std::uint8_t> block(DibInfoHeaderSize +
                                    stride * static_cast<std::size_t>(picture.height));
    const auto header = dib24Header(picture.width, picture.height);
    std::copy(header.begin(), header.end(), block.begin());
    // Line y goes to row height - 1 - y, so the top line ends up as the last row.
    for (std::int32_t y = 0; y < picture.height; ++y) {
        // Rows are stored bottom line first, each dot blue, green, red.
        std::uint8_t* row = block.data() + DibInfoHeaderSize +
                            static_cast<std::size_t>(picture.height - 1 - y) * stride;
        const RgbPixel* line = picture.pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(blueOf(line[x]));
            row[3 * x + 1] = static_cast<std::uint8_t>(greenOf(line[x]));
            row[3 * x + 2] = static_cast<std::uint8_t>(redOf(line[x]));
        }
    }
    return block;
}

} // namespace tarvelo
