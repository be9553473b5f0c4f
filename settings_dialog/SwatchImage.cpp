#include "settings_dialog/SwatchImage.h"

#include "engine/ColourLevels.h"

#include <algorithm>
#include <cstdlib>

namespace tarvelo {

namespace {

constexpr int Columns = 8;

QRgb toQRgb(RgbPixel colour) {
    return qRgb(redOf(colour), greenOf(colour), blueOf(colour));
}

// Division rounded up, for a positive divisor (C++ `/` truncates toward zero).
int ceilDiv(long long numerator, long long divisor) {
    long long quotient = numerator / divisor;
    if (numerator % divisor != 0 && numerator > 0) {
        ++quotient;
    }
    return static_cast<int>(quotient);
}

void plot(QImage& image, int x, int y, QRgb colour, const SwatchRect& clip) {
    if (clip.contains(x, y) && x < image.width() && y < image.height() && x >= 0 && y >= 0) {
        image.setPixel(x, y, colour);
    }
}

void fill(QImage& image, const SwatchRect& rect, QRgb colour) {
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, image.height()); ++y) {
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, image.width()); ++x) {
            image.setPixel(x, y, colour);
        }
    }
}

// An outline rectangle with a hollow brush: its one-pixel border runs along the left and top
// edges and along the last column and row before the right and bottom edges.
void outline(QImage& image, const SwatchRect& rect, RgbPixel colour, const SwatchRect& clip) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    const QRgb pen = toQRgb(colour);
    for (int x = rect.left; x < rect.right; ++x) {
        plot(image, x, rect.top, pen, clip);
        plot(image, x, rect.bottom - 1, pen, clip);
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        plot(image, rect.left, y, pen, clip);
        plot(image, rect.right - 1, y, pen, clip);
    }
}

int column(int entry) {
    return entry % Columns;
}
int row(int entry) {
    return entry / Columns;
}

// The index of the band [edge(i), edge(i + 1)) that holds `position`, with edge(i) =
// extent x i / bands; positions outside fall into the first or last band.
int bandAt(int position, int extent, int bands) {
    int band = 0;
    while (band + 1 < bands && position >= extent * (band + 1) / bands) {
        ++band;
    }
    return band;
}

} // namespace

SwatchRect swatchRect(int entry, int width, int height) {
    const int c = column(entry);
    const int r = row(entry);
    return {width * c / Columns, r == 0 ? 0 : height / 2, width * (c + 1) / Columns,
            r == 0 ? height / 2 : height};
}

int swatchEntryAt(int x, int y, int width, int height) {
    return bandAt(y, height, 2) * Columns + bandAt(x, width, Columns);
}

void plotLine(QImage& image, int x0, int y0, int x1, int y1, RgbPixel colour,
              const SwatchRect& clip) {
    const QRgb pen = toQRgb(colour);
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int steps = xMajor ? std::abs(dx) : std::abs(dy);
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorDelta = xMajor ? dy : dx;
    for (int i = 0; i < steps; ++i) {
        // Nearest pixel to the exact minor offset v = i x minorDelta / steps; ceil(v - 1/2) sends
        // an exact half to the smaller coordinate.
        const int offset = ceilDiv(2LL * i * minorDelta - steps, 2LL * steps);
        if (xMajor) {
            plot(image, x0 + i * majorStep, y0 + offset, pen, clip);
        } else {
            plot(image, x0 + offset, y0 + i * majorStep, pen, clip);
        }
    }
}

void drawSwatch(QImage& image, const ConversionSettings& settings, int entry, int selectedEntry) {
    const SwatchRect r = swatchRect(entry, image.width(), image.height());
    const auto index = static_cast<std::size_t>(entry);
    fill(image, r, toQRgb(settings.paletteColour(index)));

    // Marks are drawn through the swatch's own rectangle: the diagonal starts on the right edge,
    // which is the neighbour's first column, and a swatch redrawn alone must not mark its
    // neighbour.
    const std::uint8_t mode = settings.paletteEntryMode[index];
    if (mode == EntryNotUsed || (entry == 0 && settings.skipColorZero != 0)) {
        plotLine(image, r.right, r.top, r.left, r.bottom, SwatchLightPen, r);
        plotLine(image, r.right - 1, r.top, r.left, r.bottom - 1, SwatchDarkPen, r);
        plotLine(image, r.right, r.top + 1, r.left + 1, r.bottom, SwatchDarkPen, r);
    }
    if (mode == EntryFixed || settings.allFixedPalette != 0) {
        const int m = (r.top + r.bottom) / 2;
        plotLine(image, r.left, m, r.right, m, SwatchLightPen, r);
        plotLine(image, r.left, m + 1, r.right, m + 1, SwatchDarkPen, r);
        plotLine(image, r.left, m - 1, r.right, m - 1, SwatchDarkPen, r);
    }
    if (entry == selectedEntry) {
        outline(image, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, SwatchLightPen, r);
        outline(image, r, SwatchDarkPen, r);
    }
}

} // namespace tarvelo
