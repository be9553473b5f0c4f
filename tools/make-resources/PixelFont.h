#pragma once

#include <QImage>
#include <QRgb>

#include <string_view>

namespace tarvelo::resources {

/// A small proportional pixel font: capitals 7 dots high, lower case with descenders 2 dots
/// below the line, one dot between letters.
class PixelFont {
public:
    static constexpr int Ascent = 7;
    static constexpr int Height = 9;

    /// Width in dots of a text at scale 1. Throws std::runtime_error for a letter the font lacks.
    static int widthOf(std::string_view text);

    /// Calls plot(column, row) for every set dot of the text at scale 1, with (0, 0) the top left
    /// of its first letter.
    template <typename Plot> static void forEachDot(std::string_view text, Plot plot);

    /// Draws the text with its top left at (left, top), each font dot a scale x scale block.
    static void draw(QImage& image, int left, int top, std::string_view text, QRgb colour,
                     int scale = 1);

private:
    static void forEachDotOf(std::string_view text, void (*plot)(void*, int, int), void* context);
};

template <typename Plot> void PixelFont::forEachDot(std::string_view text, Plot plot) {
    forEachDotOf(
        text, [](void* context, int x, int y) { (*static_cast<Plot*>(context))(x, y); }, &plot);
}

} // namespace tarvelo::resources
