#include "Drawings.h"
#include "Floppy.h"
#include "NoticeSign.h"
#include "PixelArt.h"
#include "PixelFont.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace tarvelo::resources {

namespace {

constexpr int Width = 256;
constexpr int Height = 212;

// The main display draws the settings read-out over this picture in the rectangle
// (20, 240)-(494, 404) of the 2x display, its character cells filled with (0, 0, 120). The same
// blue under the read-out lets the text sit on the picture without visible boxes.
constexpr int ReadOutTop = 120;
const QRgb ReadOutBlue = qRgb(0, 0, 120);

// Night sky: bands of blue getting lighter downwards, each joined to the next by two rows of
// checkered dots (the MSX way to show a colour between two), and a few stars.
void paintBackground(QImage& image) {
    const std::array<QRgb, 4> bands = {msxColour(0, 0, 1), msxColour(0, 0, 2), msxColour(0, 0, 3),
                                       ReadOutBlue};
    const std::array<int, 4> bandTops = {0, 34, 68, ReadOutTop - 2};
    for (std::size_t band = 0; band < bands.size(); ++band) {
        const int top = bandTops[band];
        const int bottom = band + 1 < bands.size() ? bandTops[band + 1] : Height;
        fillBlock(image, 0, top, Width, bottom - top, bands[band]);
        if (band > 0) {
            for (int y = top; y < top + 2; ++y) {
                for (int x = (y + 1) % 2; x < Width; x += 2) {
                    image.setPixel(x, y, bands[band - 1]);
                }
            }
        }
    }
    // A fixed little generator, so that every run draws the same stars.
    std::uint32_t seed = 0x7A5E10u;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % range);
    };
    for (int star = 0; star < 28; ++star) {
        const int x = next(Width);
        const int y = next(60);
        image.setPixel(x, y, star % 5 == 0 ? msxColour(7, 7, 7) : msxColour(3, 3, 5));
    }
}

// The product name in blocks of 4 x 4 dots, coloured row by row from yellow to red like a
// sunset, with a one-dot black rim and a shadow.
void paintProductName(QImage& image, int top) {
    constexpr int Scale = 4;
    constexpr std::string_view Name = "Tarvelo";
    const int left = (Width - PixelFont::widthOf(Name) * Scale) / 2;
    const std::array<QRgb, PixelFont::Ascent> rows = {
        msxColour(7, 7, 4), msxColour(7, 7, 1), msxColour(7, 6, 0), msxColour(7, 5, 0),
        msxColour(7, 4, 0), msxColour(7, 3, 0), msxColour(6, 1, 0)};
    std::set<std::pair<int, int>> dots;
    PixelFont::forEachDot(Name, [&dots](int x, int y) { dots.emplace(x, y); });
    const auto block = [&](int x, int y, int grow, int offsetX, int offsetY, QRgb colour) {
        fillBlock(image, left + x * Scale - grow + offsetX, top + y * Scale - grow + offsetY,
                  Scale + 2 * grow, Scale + 2 * grow, colour);
    };
    for (const auto& [x, y] : dots) {
        block(x, y, 0, 2, 3, msxColour(0, 0, 0)); // shadow
    }
    for (const auto& [x, y] : dots) {
        block(x, y, 1, 0, 0, msxColour(0, 0, 0)); // rim
    }
    for (const auto& [x, y] : dots) {
        block(x, y, 0, 0, 0, rows[static_cast<std::size_t>(std::min(y, PixelFont::Ascent - 1))]);
        // A light edge on the top of each stroke, as if lit from above.
        if (!dots.count({x, y - 1})) {
            fillBlock(image, left + x * Scale, top + y * Scale, Scale, 1, msxColour(7, 7, 6));
        }
    }
}

void paintCentred(QImage& image, int top, std::string_view text, QRgb colour) {
    PixelFont::draw(image, (Width - PixelFont::widthOf(text)) / 2, top, text, colour);
}

// Sixteen colours, the most a SCREEN5 picture shows at once.
const std::array<QRgb, 16>& stripColours() {
    static const std::array<QRgb, 16> colours = {
        msxColour(7, 0, 0), msxColour(7, 3, 0), msxColour(7, 5, 0), msxColour(7, 7, 0),
        msxColour(4, 7, 0), msxColour(0, 6, 0), msxColour(0, 7, 4), msxColour(0, 7, 7),
        msxColour(0, 4, 7), msxColour(0, 1, 7), msxColour(3, 0, 7), msxColour(5, 0, 7),
        msxColour(7, 0, 7), msxColour(7, 0, 4), msxColour(7, 7, 7), msxColour(4, 4, 4)};
    return colours;
}

void paintColourStrip(QImage& image, int left, int top, int swatchWidth, int height) {
    for (std::size_t i = 0; i < stripColours().size(); ++i) {
        fillBlock(image, left + static_cast<int>(i) * swatchWidth, top, swatchWidth, height,
                  stripColours()[i]);
    }
}

} // namespace

QImage drawTitlePicture(const QString& japaneseFamily) {
    QImage image(Width, Height, QImage::Format_RGB32);
    paintBackground(image);
    paintProductName(image, 8);
    paintCentred(image, 43, "MSX2 / 2+ PICTURE CONVERTER", msxColour(4, 6, 7));
    paintColourStrip(image, 64, 55, 8, 2);
    paintNoticeSign(image, QRect(22, 63, 212, 52), japaneseFamily);
    // Right of the read-out's longest lines, so that it stays in sight under the text.
    paintFloppyDisk(image, 206, 150);
    paintColourStrip(image, 0, 206, 16, 3);
    return toIndexedUsedColours(image);
}

} // namespace tarvelo::resources
