/*
 * Builds BMP test data in memory and does small test chores. Little-endian writers feed makeDib24
 * and makeDib, which emit a 40-byte info header, then any masks and colour table, then the rows
 * from the bottom line up. makeBmp24 puts a 14-byte file header in front of the 24-bit block. The
 * rest writes and reads whole files, makes a temporary folder that is removed with its contents,
 * and finds the corpus folder from an environment variable.
 */
#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvelo::testing {

namespace {

// Writes the low 16 bits least significant byte first; the casts drop any higher bits.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Two 16-bit halves, low half first, so 40 is written as the bytes 28 00 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::vector<std::uint8_t> makeDib24(int width, int height, const std::vector<RgbPixel>& pixels) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 data bytes and a stride of
    // 16, so one zero byte per row.
    const int stride = (3 * width + 3) / 4 * 4;
    std::vector<std::uint8_t> dib;
    // The info header fields in order: size 40, width, positive height (rows stored bottom-up),
    // one plane, 24 bits, no compression, padded image size, 2835 dots per metre both ways, no
    // colour table.
    put32(dib, 40);
    put32(dib, static_cast<std::uint32_t>(width));
    put32(dib, static_cast<std::uint32_t>(height));
    put16(dib, 1);
    put16(dib, 24);
    put32(dib, 0);
    put32(dib, static_cast<std::uint32_t>(stride * height));
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, 0);
    put32(dib, 0);
    // The file starts with the bottom line while `pixels` is given top line first, so rows are
    // read from the last one up; `pixels` must hold at least width x height entries.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const RgbPixel pixel = pixels[static_cast<std::size_t>(row * width + x)];
            dib.push_back(static_cast<std::uint8_t>(blueOf(pixel)));
            dib.push_back(static_cast<std::uint8_t>(greenOf(pixel)));
            dib.push_back(static_cast<std::uint8_t>(redOf(pixel)));
        }
        for (int pad = 3 * width; pad < stride; ++pad) {
            dib.push_back(0);
        }
    }
    return dib;
}

std::vector<std::uint8_t> makeDib(const DibShape& shape,
                                  const std::function<std::uint32_t(int x, int y)>& dot) {
    const int rowBits = shape.width * shape.bits;
    // Rounds each row's bits up to whole 32-bit words: 3 dots of 4 bits is 12 bits and 4 bytes,
    // and 5 dots of 24 bits is 120 bits and 16 bytes.
    const int stride = (rowBits + 31) / 32 * 4;
    std::vector<std::uint8_t> dib;
    put32(dib, 40);
    put32(dib, static_cast<std::uint32_t>(shape.width));
    put32(dib, static_cast<std::uint32_t>(shape.height));
    put16(dib, 1);
    put16(dib, static_cast<std::uint32_t>(shape.bits));
    // Compression 3 is written when masks are given, and its three mask words follow the 40-byte
    // header before any colour table.
    put32(dib, shape.masks ? 3 : 0);
    put32(dib, static_cast<std::uint32_t>(stride * shape.height));
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, static_cast<std::uint32_t>(shape.colours.size()));
    put32(dib, 0);
    if (shape.masks) {
        for (const std::uint32_t mask : *shape.masks) {
            put32(dib, mask);
        }
    }
    for (const RgbPixel colour : shape.colours) {
        dib.push_back(static_cast<std::uint8_t>(blueOf(colour)));
        dib.push_back(static_cast<std::uint8_t>(greenOf(colour)));
        dib.push_back(static_cast<std::uint8_t>(redOf(colour)));
        dib.push_back(0);
    }
    for (int y = shape.height - 1; y >= 0; --y) {
        // Each row starts zeroed so that dots narrower than a byte can be ORed in.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < shape.width; ++x) {
            const std::uint32_t value = dot(x, y);
            const auto bit = static_cast<std::size_t>(x * shape.bits);
            if (shape.bits < 8) {
                // The leftmost dot in the most significant bits of its byte.
                const auto shift =
                    static_cast<unsigned>(8 - shape.bits - static_cast<int>(bit % 8));
                // With 4 bits, dot 0 gets shift 4 (high nibble) and dot 1 gets shift 0 (low
                // nibble); the value is ORed in unmasked, so it must fit in `bits`.
                row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << shift));
                continue;
            }
            // Wider dots store the value's low bytes first, one byte per 8 bits.
            for (int k = 0; k < shape.bits / 8; ++k) {
                row[bit / 8 + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

std::vector<std::uint8_t> makeBmp24(int width, int height, const std::vector<RgbPixel>& pixels) {
    const std::vector<std::uint8_t> dib = makeDib24(width, height, pixels);
    std::vector<std::uint8_t> file = {'B', 'M'};
    // Total size is the 14-byte file header plus the block; the reserved word is zero and the
    // pixel data offset 54 is 14 + 40, since a 24-bit block has no table or masks.
    put32(file, static_cast<std::uint32_t>(14 + dib.size()));
    put32(file, 0);
    put32(file, 54);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

std::vector<RgbPixel> uniformPicture(int width, int height, RgbPixel colour) {
    return std::vector<RgbPixel>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                 colour);
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // ASSERT_TRUE in a void helper only returns from this helper, so a caller continues unless it
    // checks for a fatal failure.
    ASSERT_TRUE(out.good()) << path;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvelo-test-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX inside the buffer, so `pattern` then holds the name of the
    // folder it made.
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
    }
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    // Owner permissions are added back first so that remove_all can enter and empty folders that a
    // test locked; errors go into `error`, so the destructor does not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_path, error);
}

std::vector<std::string> TemporaryFolder::fileNames() const {
    std::vector<std::string> names;
    // Lists entries of every kind, without descending; sorting makes the order independent of the
    // file system.
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string corpusDir() {
    // An empty variable counts as unset, and the fallback is relative to the current working
    // folder.
    if (const char* dir = std::getenv("TARVELO_CORPUS_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return "../shared/corpus";
}

} // namespace tarvelo::testing
