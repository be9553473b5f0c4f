#pragma once

#include <QImage>
#include <QRgb>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::resources {

/// An opaque colour made of 3-bit MSX2 levels (0..7 each), so that what the program shows about
/// itself could be shown by the machine it converts for.
QRgb msxColour(int red, int green, int blue);

/// One letter of a drawing and the colour it stands for. A fully transparent colour leaves the
/// dot transparent.
struct Ink {
    char letter;
    QRgb colour;
};

/// Letters to colours for pixel art written as rows of text.
class InkTable {
public:
    InkTable(std::initializer_list<Ink> inks);

    /// The colour of a letter; throws std::runtime_error for a letter the table lacks, so that a
    /// typing slip in a drawing stops the generator instead of leaving a wrong dot.
    QRgb colourOf(char letter) const;

    /// Every colour of the table in order, for an indexed picture's colour table.
    QList<QRgb> colourTable() const;

private:
    std::vector<Ink> m_inks;
};

/// Paints rows of letters into an image with their top-left dot at (left, top). A transparent ink
/// or a blank leaves the dot as it was. Every row must be as long as the first; throws
/// std::runtime_error otherwise.
void paintArt(QImage& image, int left, int top, const std::vector<std::string_view>& rows,
              const InkTable& inks);

/// Fills a rectangle with one colour; dots outside the image are skipped.
void fillBlock(QImage& image, int left, int top, int width, int height, QRgb colour);

/// A transparent ARGB image of the given size holding the drawing at (0, 0).
QImage artImage(int width, int height, const std::vector<std::string_view>& rows,
                const InkTable& inks);

/// The image as an indexed picture whose colour table is the inks' table, exactly. Throws
/// std::runtime_error when a dot has a colour that the table lacks.
QImage toIndexed(const QImage& image, const InkTable& inks);

/// The image as an indexed picture of the colours it uses, in the order they first appear
/// (top line first). Throws std::runtime_error beyond 256 colours.
QImage toIndexedUsedColours(const QImage& image);

} // namespace tarvelo::resources
