/*
 * Turns pixel art written as rows of letters into Qt images, and turns those images into 8-bit
 * indexed pictures. An InkTable maps letters to colours. paintArt, fillBlock and artImage write
 * ARGB dots and drop any that fall outside the image. toIndexed then builds the colour table from
 * the inks in order, while toIndexedUsedColours builds it from the colours the picture actually
 * uses.
 */
#include "PixelArt.h"

#include "engine/ColourLevels.h"

#include <QHash>

#include <stdexcept>
#include <string>

namespace tarvelo::resources {

// Each 0..7 level is mapped separately by levelValue, and qRgb makes the result opaque.
QRgb msxColour(int red, int green, int blue) {
    return qRgb(levelValue(red), levelValue(green), levelValue(blue));
}

InkTable::InkTable(std::initializer_list<Ink> inks) : m_inks(inks) {}

// Searches the entries in the order given, so for a duplicated letter the first entry wins.
QRgb InkTable::colourOf(char letter) const {
    for (const Ink& ink : m_inks) {
        if (ink.letter == letter) {
            return ink.colour;
        }
    }
    throw std::runtime_error(std::string("no ink for letter '") + letter + "'");
}

QList<QRgb> InkTable::colourTable() const {
    QList<QRgb> table;
    for (const Ink& ink : m_inks) {
        table.append(ink.colour);
    }
    return table;
}

// Each row is checked just before it is painted, so a row of the wrong length throws after the
// earlier rows are already painted; an empty list paints nothing. A blank is skipped before the
// lookup, but a transparent ink is still looked up, so its letter must exist in the table.
void paintArt(QImage& image, int left, int top, const std::vector<std::string_view>& rows,
              const InkTable& inks) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].size() != rows.front().size()) {
            throw std::runtime_error("drawing row " + std::to_string(row) + " has " +
                                     std::to_string(rows[row].size()) + " dots, not " +
                                     std::to_string(rows.front().size()));
        }
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            if (rows[row][column] == ' ') {
                continue;
            }
            const QRgb colour = inks.colourOf(rows[row][column]);
            const int x = left + static_cast<int>(column);
            const int y = top + static_cast<int>(row);
            if (qAlpha(colour) != 0 && image.valid(x, y)) {
                image.setPixel(x, y, colour);
            }
        }
    }
}

// A zero or negative width or height paints nothing.
void fillBlock(QImage& image, int left, int top, int width, int height, QRgb colour) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            if (image.valid(x, y)) {
                image.setPixel(x, y, colour);
            }
        }
    }
}

QImage artImage(int width, int height, const std::vector<std::string_view>& rows,
                const InkTable& inks) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    paintArt(image, 0, 0, rows, inks);
    return image;
}

QImage toIndexed(const QImage& image, const InkTable& inks) {
    const QList<QRgb> table = inks.colourTable();
    QHash<QRgb, int> indexOf;
    // A colour listed twice maps to its last index, because insert replaces the earlier entry.
    for (int i = 0; i < table.size(); ++i) {
        indexOf.insert(table[i], i);
    }
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            QRgb colour = source.pixel(x, y);
            if (qAlpha(colour) == 0) {
                colour = qRgba(0, 0, 0, 0); // every transparent dot is one table entry
            }
            const auto found = indexOf.constFind(colour);
            if (found == indexOf.constEnd()) {
                throw std::runtime_error("dot (" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") has a colour outside the table");
            }
            indexed.setPixel(x, y, static_cast<uint>(found.value()));
        }
    }
    return indexed;
}

// The RGB32 conversion drops alpha, so transparent dots are counted by their colour alone. The
// table grows by a contains check for each dot, and the second pass looks up each index the same
// way, so every dot finds its colour in the table.
QImage toIndexedUsedColours(const QImage& image) {
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QList<QRgb> table;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (!table.contains(source.pixel(x, y))) {
                table.append(source.pixel(x, y));
            }
        }
    }
    if (table.size() > 256) {
        throw std::runtime_error("the picture uses " + std::to_string(table.size()) +
                                 " colours, more than 256");
    }
    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            indexed.setPixel(x, y, static_cast<uint>(table.indexOf(source.pixel(x, y))));
        }
    }
    return indexed;
}

} // namespace tarvelo::resources
