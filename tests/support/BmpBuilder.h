#pragma once

#include "engine/RgbPixel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::testing {

/// A 24-bit bottom-up BMP file (14-byte file header + 40-byte info header + rows) of a picture
/// given top line first.
std::vector<std::uint8_t> makeBmp24(int width, int height, const std::vector<RgbPixel>& pixels);

/// The same picture as a packed DIB block (the file without its 14-byte header).
std::vector<std::uint8_t> makeDib24(int width, int height, const std::vector<RgbPixel>& pixels);

/// What `makeDib` builds: a bottom-up picture of `bits` per dot (1, 4, 8, 16, 24 or 32) with a
/// 40-byte info header, the colour table `colours` (indexed pictures; biClrUsed is its length)
/// and, when `masks` are given, compression 3 with the red, green and blue masks after the
/// header.
struct DibShape {
    int width = 1;
    int height = 1;
    int bits = 24;
    std::vector<RgbPixel> colours;
    std::optional<std::array<std::uint32_t, 3>> masks;
};

/// A packed DIB block of `shape` whose dot x of line y (top line first) holds the raw value
/// `dot(x, y)`: a table index, a 16- or 32-bit word (little-endian), or 24 bits as blue, green
/// and red bytes. Rows are padded to whole 4-byte words.
std::vector<std::uint8_t> makeDib(const DibShape& shape,
                                  const std::function<std::uint32_t(int x, int y)>& dot);

/// A uniform picture of one colour.
std::vector<RgbPixel> uniformPicture(int width, int height, RgbPixel colour);

/// Writes bytes to a file; fails the test when it cannot.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::string& path);

/// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    /// Names of the files in the folder, sorted.
    std::vector<std::string> fileNames() const;

private:
    std::string m_path;
};

/// The shared test pictures folder (bmpsuite/ inside it).
std::string corpusDir();

} // namespace tarvelo::testing
