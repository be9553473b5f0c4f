#pragma once

#include "engine/ConversionSettings.h"
#include "engine/RgbPixel.h"

#include <QImage>

namespace tarvelo {

// The picture of the 16 palette swatches in the settings dialog: 8 columns by 2 rows over the
// client area of the swatch area, drawn pixel by pixel so that every mark lands exactly where
// the dialog's geometry puts it (no antialiasing, no pen-width rounding of a painter).

/// Pens of the marks: light (255, 255, 240) and dark (15, 15, 0), one pixel wide.
inline constexpr RgbPixel SwatchLightPen = makeRgbPixel(255, 255, 240);
inline constexpr RgbPixel SwatchDarkPen = makeRgbPixel(15, 15, 0);

/// A swatch's pixels: left and top included, right and bottom excluded.
struct SwatchRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

/// The rectangle of entry 0..15 in an image of `width` x `height`: entries 0..7 left to right on
/// the top row, 8..15 on the bottom row, column edges at width x column / 8.
SwatchRect swatchRect(int entry, int width, int height);

/// The entry whose swatch holds (x, y); points outside the image count as the nearest swatch.
int swatchEntryAt(int x, int y, int width, int height);

/// Draws swatch `entry` of `settings.palette` into `image` (Format_RGB32): the fill, the not-used
/// diagonal (mode 1, or entry 0 with `skipColorZero`), the fixed bar (mode 2, or
/// `allFixedPalette`) and, when `entry` is `selectedEntry`, the selection frame. Only the
/// swatch's own pixels change. Levels outside 0..7 are taken by their low three bits.
void drawSwatch(QImage& image, const ConversionSettings& settings, int entry, int selectedEntry);

/// Plots a line from (x0, y0) up to, but not including, (x1, y1), clipped to `clip`. Each step
/// along the longer axis lights one pixel; a step that falls exactly between two pixels on the
/// shorter axis takes the one with the smaller coordinate, so a line and its reverse light the
/// same pixels apart from their excluded ends.
void plotLine(QImage& image, int x0, int y0, int x1, int y1, RgbPixel colour,
              const SwatchRect& clip);

} // namespace tarvelo
