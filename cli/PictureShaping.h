#pragma once

#include "engine/Picture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvelo {

/// How a picture is brought to the shape of the screen before it is converted.
enum class PictureFit {
    Stretch, ///< the whole picture, stretched as the converter scales it (the default)
    Cover,   ///< cut centrally to the screen's shape, then scaled
    Contain, ///< bars of a colour added to reach the screen's shape, then scaled
};

/// A rectangle of the source picture in its pixels, from its top-left corner.
struct CropRectangle {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

/// What is done to a picture before it enters the source store: a crop, then a fit.
struct PictureShaping {
    PictureFit fit = PictureFit::Stretch;
    RgbPixel fillColour = 0; ///< the bars of PictureFit::Contain
    std::optional<CropRectangle> crop;

    bool changesPictures() const { return fit != PictureFit::Stretch || crop.has_value(); }
};

// The shape of the MSX picture as a 4:3 television shows it. The video chip sends a 256-dot
// line at 5.37 MHz (21.48 MHz / 4), where a 525-line set has square dots at 12.27 MHz: each
// dot is 16/7 square dots wide, and each of the 212 lines takes two of the set's 480 picture
// lines. So a dot is 8/7 as wide as it is high, and 256 x 212 dots show as 2048 : 1484 =
// 512 : 371 (1.38 : 1, a little wider than 4:3, with the border around it). SCREEN7's 512 dots
// and the 424 interlaced lines cover the same area.
inline constexpr std::int64_t ScreenShapeWidth = 512;
inline constexpr std::int64_t ScreenShapeHeight = 371;
static_assert(256 * 8 * ScreenShapeHeight == 212 * 7 * ScreenShapeWidth);

/// Crops and fits `picture` as `shaping` says. Returns why it cannot (a crop that reaches
/// outside the picture, an empty picture to fit), or nothing; the picture is then replaced.
std::optional<std::string> shapePicture(Picture& picture, const PictureShaping& shaping);

} // namespace tarvelo
