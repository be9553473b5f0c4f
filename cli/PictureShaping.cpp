/*
 * Applies an optional crop, then brings the picture to the 512:371 screen shape. Cover cuts out
 * the middle; Contain centres the picture on bars of the fill colour; Stretch stops after the
 * crop. Each step builds a new Picture and assigns it over the old one. The shape is found in
 * 64-bit integers and rounded to the nearest dot.
 */
#include "cli/PictureShaping.h"

#include <algorithm>

namespace tarvelo {

namespace {

/// The part of `picture` at (x, y) of the given size, which lies inside it.
Picture cut(const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height) {
    Picture part{width, height, {}};
    part.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Pixels are stored row by row, so each row of the part is one run of `width` pixels copied
    // from the source row.
    for (std::int32_t row = y; row < y + height; ++row) {
        const auto first = picture.pixels.begin() +
                           static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) *
                                                           static_cast<std::size_t>(picture.width) +
                                                       static_cast<std::size_t>(x));
        part.pixels.insert(part.pixels.end(), first, first + width);
    }
    return part;
}

/// `picture` in the middle of a larger one filled with `colour`.
Picture framed(const Picture& picture, std::int32_t width, std::int32_t height, RgbPixel colour) {
    Picture frame{width, height,
                  std::vector<RgbPixel>(
                      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour)};
    // An odd difference puts the extra column or row on the right or bottom. For example, a 7-wide
    // picture in a 10-wide frame starts at column 1 and leaves 2 on the right.
    const std::int32_t left = (width - picture.width) / 2;
    const std::int32_t top = (height - picture.height) / 2;
    for (std::int32_t row = 0; row < picture.height; ++row) {
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(row) * picture.width,
                    picture.width,
                    frame.pixels.begin() + static_cast<std::ptrdiff_t>(top + row) * width + left);
    }
    return frame;
}

/// Width and height of the screen's shape that just holds (`Contain`) or just fits inside
/// (`Cover`) a picture of that size, rounded to whole dots.
std::pair<std::int32_t, std::int32_t> screenShapeAround(std::int64_t width, std::int64_t height,
                                                        PictureFit fit) {
    // Comparing the two cross products avoids dividing. It says whether width/height exceeds
    // 512/371.
    const bool wider = width * ScreenShapeHeight > height * ScreenShapeWidth;
    // Cover keeps the shorter side and cuts the longer; Contain keeps the longer and adds.
    const bool keepHeight = wider == (fit == PictureFit::Cover);
    if (keepHeight) {
        // Adding half the divisor before dividing rounds to the nearest dot instead of down.
        const std::int64_t w =
            (height * ScreenShapeWidth + ScreenShapeHeight / 2) / ScreenShapeHeight;
        return {static_cast<std::int32_t>(std::max<std::int64_t>(w, 1)),
                static_cast<std::int32_t>(height)};
    }
    const std::int64_t h = (width * ScreenShapeHeight + ScreenShapeWidth / 2) / ScreenShapeWidth;
    return {static_cast<std::int32_t>(width),
            static_cast<std::int32_t>(std::max<std::int64_t>(h, 1))};
}

} // namespace

std::optional<std::string> shapePicture(Picture& picture, const PictureShaping& shaping) {
    if (shaping.crop) {
        const CropRectangle& c = *shaping.crop;
        // The sums are taken in 64 bits, so x plus width cannot overflow int32 before the
        // comparison.
        if (std::int64_t{c.x} + c.width > picture.width ||
            std::int64_t{c.y} + c.height > picture.height) {
            return "the crop " + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                   std::to_string(c.width) + "," + std::to_string(c.height) +
                   " reaches outside the " + std::to_string(picture.width) + "x" +
                   std::to_string(picture.height) + " picture";
        }
        picture = cut(picture, c.x, c.y, c.width, c.height);
    }
    if (shaping.fit == PictureFit::Stretch) {
        return std::nullopt;
    }
    // A crop of zero width or height reaches here. Stretch has already returned, so only Cover and
    // Contain refuse it.
    if (picture.width <= 0 || picture.height <= 0) {
        return std::string("an empty picture has no shape to fit");
    }
    const auto [width, height] = screenShapeAround(picture.width, picture.height, shaping.fit);
    if (shaping.fit == PictureFit::Cover) {
        // Cover's size never exceeds the picture. The kept side is equal, and the other rounds to
        // at most the existing length. So the centred cut lies inside it.
        picture =
            cut(picture, (picture.width - width) / 2, (picture.height - height) / 2, width, height);
    } else {
        // Contain's size is never smaller than the picture, so the offsets in framed are not
        // negative.
        picture = framed(picture, width, height, shaping.fillColour);
    }
    return std::nullopt;
}

} // namespace tarvelo
