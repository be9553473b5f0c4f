/*
 * Draws the program icon at 16, 32, 48, 64, 128 and 256 dots and the script icon at 16 and 32
 * dots; requireSize rejects any other size with std::runtime_error before any drawing starts. The
 * two smallest program icons and both script icons come from rows of ink letters. artImage or
 * paintArt turns those rows into ARGB images, and toIndexed then makes them indexed pictures whose
 * colour table is iconInks() in order. Larger program icons are painted with QPainter on a grid of
 * 32 units per side, reusing the same Scene rows drawn as hard-edged blocks.
 */
#include "Drawings.h"
#include "PixelArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tarvelo::resources {

namespace {

// Sixteen inks, one of them transparent, as a 16-colour icon has them. Every opaque ink is an
// MSX2 palette colour.
const InkTable& iconInks() {
    // Built once, on the first call. Its order becomes the colour table of every indexed icon made
    // here, so '.' is entry 0. A letter outside these sixteen makes colourOf throw, while a blank
    // needs no entry because paintArt skips it.
    static const InkTable inks{
        {'.', qRgba(0, 0, 0, 0)},  {'K', msxColour(0, 0, 0)}, {'D', msxColour(2, 2, 2)},
        {'G', msxColour(4, 4, 4)}, {'L', msxColour(6, 6, 6)}, {'W', msxColour(7, 7, 7)},
        {'N', msxColour(0, 0, 3)}, {'B', msxColour(1, 2, 6)}, {'S', msxColour(3, 5, 7)},
        {'Y', msxColour(7, 7, 2)}, {'O', msxColour(7, 4, 0)}, {'R', msxColour(6, 1, 1)},
        {'g', msxColour(1, 5, 1)}, {'d', msxColour(0, 3, 1)}, {'C', msxColour(2, 6, 6)},
        {'M', msxColour(5, 1, 5)},
    };
    return inks;
}

// The landscape on the monitor, 24 x 16 dots: the checkered rows between the sky's bands are
// the 50%:50% tiles that the converter itself uses.
const std::vector<std::string_view> Scene = {
    "NNNNNNNNNNNNNNNNNNNNNNNN", //
    "NBNBNBNBNBNBNBNBNBNBNBNB", //
    "BBBBBBBBBBBBBBBBBOYYOBBB", //
    "BBBBBBBBBBBBBBBBOYYYYOBB", //
    "BSBSBSBSBSBSBSBSOYYYYOBS", //
    "SSSSSSSSSSSSSSSSSOYYOSSS", //
    "SSSSSSSWSSSSSSSSSSSSSSSS", //
    "SSSSSSWWWSSSSSSSSSSSSSSS", //
    "SSSSSWWLGGSSSSSSSGSSSSSS", //
    "SSSSLLGGGGGSSSSSGGGSSSSS", //
    "SSSLGGGGGGGGSSSLGGGGSSSS", //
    "SSLGGGGGGGGGGGLGGGGGGGSS", //
    "gggggGGGGGgggggggGGGgggg", //
    "gggggggggggggggggggggggg", //
    "dgdgdgggggggdgdgdggggdgd", //
    "dddddddddddddddddddddddd", //
};

// The 32-dot monitor has blanks instead of '.' where the screen is: 24 columns from column 4 and
// 16 rows from row 5. Painting the monitor leaves whatever Scene put in that area. Its bar row
// under the screen matches the bars and lamp that programIconSmooth paints.
const std::vector<std::string_view> Monitor32 = {
    "................................", //
    "................................", //
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.", //
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWGK.", //
    ".KWDDDDDDDDDDDDDDDDDDDDDDDDDDGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWD                        WGK.", //
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWGK.", //
    ".KWLRROOYYggBBMMLLLLLLLLLLLLLGK.", //
    ".KWLRROOYYggBBMMLLLLLLLLLLgLLGK.", //
    ".KGGGGGGGGGGGGGGGGGGGGGGGGGGGGK.", //
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.", //
    "............KDGGGGDK............", //
    "............KDGGGGDK............", //
    "......KLLLLLLLLLLLLLLLLLLK......", //
    "......KGGGGGGGGGGGGGGGGGGK......", //
    "......KKKKKKKKKKKKKKKKKKKK......", //
    "................................", //
};

// At 16 dots there is no room for Scene, so the screen holds its own smaller landscape and these
// rows are used alone.
const std::vector<std::string_view> Monitor16 = {
    "................", //
    ".KKKKKKKKKKKKKK.", //
    ".KWWWWWWWWWWWGK.", //
    ".KWNNNNNNNNNNGK.", //
    ".KWBBBBBBBYYBGK.", //
    ".KWSSSWSSSYYSGK.", //
    ".KWSSWWGSSSSSGK.", //
    ".KWSLGGGGSSGSGK.", //
    ".KWgggGGggGGgGK.", //
    ".KWddddddddddGK.", //
    ".KWRYgBLLLLgLGK.", //
    ".KGGGGGGGGGGGGK.", //
    ".KKKKKKKKKKKKKK.", //
    "......KGGK......", //
    "...KLLLLLLLLK...", //
    "...KKKKKKKKKK...", //
};

// The blank inside Monitor32 is where the scene goes: 24 x 16 dots from (4, 5).
constexpr int SceneLeft = 4;
constexpr int SceneTop = 5;

// The scene exactly fills the monitor's blank area, and every other monitor dot is a letter or a
// transparent '.', so the two calls never write the same dot and together give the whole picture.
QImage programIcon32() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    paintArt(image, SceneLeft, SceneTop, Scene, iconInks());
    paintArt(image, 0, 0, Monitor32, iconInks());
    return image;
}

// Larger sizes: the same monitor drawn smoothly, with the scene as exact blocks of `unit` dots,
// so the picture on the screen stays a picture made of MSX dots.
QImage programIconSmooth(int size) {
    // One unit is one dot of the 32-dot design. Size 64 gives 2.0, so the scene becomes 48 x 32
    // dots made of 2 x 2 blocks; size 48 gives 1.5.
    const double unit = size / 32.0;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales a rectangle given in units of the 32-dot design; at size 128, box(12.5, 24, 7, 5) is
    // (50, 96, 28, 20).
    const auto box = [unit](double x, double y, double w, double h) {
        return QRectF(x * unit, y * unit, w * unit, h * unit);
    };
    const QColor outline(iconInks().colourOf('K'));
    // The outline is half a unit wide but never below one dot: 0.75 at size 48 becomes 1, and size
    // 256 gives 4.
    const double pen = std::max(1.0, unit / 2);

    // Stand: neck and foot.
    QLinearGradient standFill(0, 26 * unit, 0, 31 * unit);
    standFill.setColorAt(0, QColor(msxColour(5, 5, 5)));
    standFill.setColorAt(1, QColor(msxColour(3, 3, 3)));
    painter.setPen(QPen(outline, pen));
    painter.setBrush(standFill);
    // The neck runs from unit 24 to 29 and the case drawn next ends at 25.75, so the case covers
    // the neck's top and only the part below it shows.
    painter.drawRect(box(12.5, 24, 7, 5));
    painter.drawRoundedRect(box(6.5, 28, 19, 2.5), unit, unit);

    // Case, lit from the top left.
    QLinearGradient caseFill(0, 2 * unit, 0, 26 * unit);
    caseFill.setColorAt(0, QColor(msxColour(7, 7, 7)));
    caseFill.setColorAt(0.15, QColor(msxColour(6, 6, 6)));
    caseFill.setColorAt(1, QColor(msxColour(4, 4, 4)));
    painter.setBrush(caseFill);
    painter.drawRoundedRect(box(1.25, 2.25, 29.5, 23.5), 2 * unit, 2 * unit);

    // Screen recess and the scene.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(msxColour(1, 1, 1)));
    // One unit larger than the scene on each side, 26 x 18 from (3, 4), so a dark rim frames the
    // picture.
    painter.drawRoundedRect(box(SceneLeft - 1, SceneTop - 1, 26, 18), unit, unit);
    const QImage scene = artImage(24, 16, Scene, iconInks());
    // Without smooth scaling, each of the 24 x 16 scene dots is stretched into a solid block
    // instead of being blended with its neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(box(SceneLeft, SceneTop, 24, 16), scene);

    // A faint reflection across the upper left of the glass.
    QPainterPath glare;
    // A right triangle from the screen's top-left corner, 14 units along the top and 9 units down,
    // filled with white at alpha 40 of 255.
    glare.moveTo(SceneLeft * unit, SceneTop * unit);
    glare.lineTo((SceneLeft + 14) * unit, SceneTop * unit);
    glare.lineTo(SceneLeft * unit, (SceneTop + 9) * unit);
    glare.closeSubpath();
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawPath(glare);

    // Colour bars and the power lamp under the screen.
    const char bars[] = {'R', 'O', 'Y', 'g', 'B', 'M'};
    // Six swatches of 2 x 2 units from x 4 to 16 at y 22, with the same columns and letters as
    // Monitor32's bar row. The 'g' lamp covers column 26, where that drawing has its green dot.
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor(iconInks().colourOf(bars[i])));
        painter.drawRect(box(4 + 2 * i, 22, 2, 2));
    }
    painter.setBrush(QColor(iconInks().colourOf('g')));
    painter.drawEllipse(box(25.5, 22.25, 1.5, 1.5));
    return image;
}

// The script window's page of listing: keywords in blue, numbers in red, the rest dark grey.
const std::vector<std::string_view> Script16 = {
    "................", //
    "..KKKKKKKK......", //
    "..KWWWWWWKK.....", //
    "..KWBBBBWKLK....", //
    "..KWWWWWWKLLK...", //
    "..KWDDDWWKKKKK..", //
    "..KWWWWWWWWWWK..", //
    "..KWBBBWRRRWWK..", //
    "..KWWWWWWWWWWK..", //
    "..KWDDDDWDDDWK..", //
    "..KWWWWWWWWWWK..", //
    "..KWBBWDDDDWWK..", //
    "..KWWWWWWWWWWK..", //
    "..KWDDDWRRWWWK..", //
    "..KKKKKKKKKKKK..", //
    "................", //
};

const std::vector<std::string_view> Script32 = {
    "................................", //
    ".....KKKKKKKKKKKKKKKK...........", //
    ".....KWWWWWWWWWWWWWWKK..........", //
    ".....KWWWWWWWWWWWWWWKLK.........", //
    ".....KWWBBBBBBBBWWWWKLLK........", //
    ".....KWWWWWWWWWWWWWWKLLLK.......", //
    ".....KWWDDDDDDWWWWWWKLLLLK......", //
    ".....KWWWWWWWWWWWWWWKKKKKKKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWBBBBBBBWRRRWWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWWWDDDDDWDDDDDDWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWWWBBBBWRRRWDDDDWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWBBBBBBBBWWWWWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWWWDDDDDDDWRRRRWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWWWBBBBBBWDDDWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWBBBBBBBBBWWWWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWDDDDDDDWWWWWWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWBBBBBBWRRWDDDDDDWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KWWWWWWWWWWWWWWWWWWWWKD....", //
    ".....KKKKKKKKKKKKKKKKKKKKKKD....", //
    "......DDDDDDDDDDDDDDDDDDDDDD....", //
    "................................", //
};

// Checks the size against each listed size in turn; any other size throws a message such as "the
// program icon has no drawing of 24 dots".
void requireSize(int size, std::initializer_list<int> sizes, const char* what) {
    for (int known : sizes) {
        if (size == known) {
            return;
        }
    }
    throw std::runtime_error(std::string(what) + " has no drawing of " + std::to_string(size) +
                             " dots");
}

} // namespace

// Sizes 48 to 256 are returned as ARGB, not indexed. Their gradients and antialiased edges make
// colours that iconInks lacks, and toIndexed would reject those.
QImage drawProgramIcon(int size) {
    requireSize(size, {16, 32, 48, 64, 128, 256}, "the program icon");
    switch (size) {
    case 16:
        return toIndexed(artImage(16, 16, Monitor16, iconInks()), iconInks());
    case 32:
        return toIndexed(programIcon32(), iconInks());
    default:
        return programIconSmooth(size);
    }
}

QImage drawScriptIcon(int size) {
    requireSize(size, {16, 32}, "the script icon");
    // After requireSize only 16 or 32 can reach here, so any size other than 16 is 32.
    const auto& rows = size == 16 ? Script16 : Script32;
    return toIndexed(artImage(size, size, rows, iconInks()), iconInks());
}

} // namespace tarvelo::resources
