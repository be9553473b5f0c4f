#pragma once

#include "engine/RgbPixel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QImage;

namespace tarvelo {

// The one place where engine pictures meet QImage: reading pictures that are not BMP files, and
// saving rendered previews as PNG.

/// Reads any picture Qt's image readers know (PNG, JPEG, GIF, ...) as a packed 24-bit
/// bottom-up DIB block. Pictures up to 2^28 dots are read, as many as the DIB decoder takes
/// (Qt's own limit is raised for that). Nothing when the file cannot be read as a picture.
std::optional<std::vector<std::uint8_t>> readPictureAsDib(const std::string& path);

/// A packed DIB block as a window shows it: an RGB32 image, top line first, with exactly the
/// dots `decodeDib` gives (bit fields honoured, 16 bits without masks read as 5-5-5). Decoded a
/// line at a time, so only the image itself is held. A null image when the decoder refuses the
/// block, it has no dots, or the image cannot be allocated.
QImage imageFromDib(std::span<const std::uint8_t> block,
                    std::optional<std::uint32_t> rowsOffset = std::nullopt);

/// A picture as a packed 24-bit bottom-up DIB block (40-byte info header, rows padded to four
/// bytes), alpha dropped. Empty for a null image.
std::vector<std::uint8_t> dibFromImage(QImage image);

/// The file name suffixes (lower case, without the dot) of every format Qt's image readers
/// can read here.
std::vector<std::string> readablePictureSuffixes();

/// Width and height as the picture file's header gives them, without decoding it; nothing when
/// Qt cannot tell.
std::optional<std::pair<int, int>> pictureDimensions(const std::string& path);

/// Saves width x height pixels (top line first) as a PNG file, through a temporary file that
/// replaces the target only when complete. False on failure.
bool savePng(const std::vector<RgbPixel>& pixels, int width, int height, const std::string& path);

} // namespace tarvelo
