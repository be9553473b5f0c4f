/*
 * Paints the title picture's drop sign into a rectangle of an existing image: a bevelled board,
 * the DropPicture drawing, two lines of Japanese in the font family the caller names and one
 * English line in PixelFont. Every position is an offset from the area's top-left. The board is
 * painted first, so everything else lands on its face. Colours come from msxColour, and the
 * Japanese text is drawn without antialiasing so its glyphs stay one solid colour.
 */
#include "NoticeSign.h"

#include "PixelArt.h"
#include "PixelFont.h"

#include <QFont>
#include <QPainter>

#include <string_view>
#include <vector>

namespace tarvelo::resources {

namespace {

const InkTable& signInks() {
    // Its own letters and colours, separate from the icon inks; '.' is transparent, so the board
    // shows around DropPicture.
    static const InkTable inks{
        {'.', qRgba(0, 0, 0, 0)},  {'K', msxColour(0, 0, 0)}, {'W', msxColour(7, 7, 7)},
        {'L', msxColour(5, 5, 5)}, {'G', msxColour(3, 3, 3)}, {'O', msxColour(7, 5, 0)},
        {'R', msxColour(6, 1, 0)}, {'N', msxColour(0, 0, 3)}, {'B', msxColour(1, 2, 6)},
        {'S', msxColour(3, 5, 7)}, {'Y', msxColour(7, 7, 2)}, {'g', msxColour(1, 5, 1)},
        {'d', msxColour(0, 3, 1)},
    };
    return inks;
}

// An arrow pointing down at a page that holds a picture, 24 x 39 dots.
const std::vector<std::string_view> DropPicture = {
    "........KKKKKKKK........", //
    "........KOOORRRK........", //
    "........KOOORRRK........", //
    "........KOOORRRK........", //
    "........KOOORRRK........", //
    "........KOOORRRK........", //
    "..KKKKKKKOOORRRKKKKKKK..", //
    "...KOOOOOOOORRRRRRRRK...", //
    "....KOOOOOOORRRRRRRK....", //
    ".....KOOOOOORRRRRRK.....", //
    "......KOOOOORRRRRK......", //
    ".......KOOOORRRRK.......", //
    "........KOOORRRK........", //
    ".........KOORRK.........", //
    "..........KORK..........", //
    "...........KK...........", //
    "........................", //
    "...KKKKKKKKKKKKK........", //
    "...KWWWWWWWWWWWKK.......", //
    "...KWWWWWWWWWWWKLK......", //
    "...KWWWWWWWWWWWKLLK.....", //
    "...KWWWWWWWWWWWKLLLK....", //
    "...KWWWWWWWWWWWKKKKKK...", //
    "...KWWWWWWWWWWWWWWWWK...", //
    "...KWNNNNNNNNNNYYNNWK...", //
    "...KWBBBBBBBBBYYYYBWK...", //
    "...KWSSSSSWSSSSYYSSWK...", //
    "...KWSSSSWWGSSSSSSSWK...", //
    "...KWSSSLGGGGSSSGSSWK...", //
    "...KWSSLGGGGGGSGGGSWK...", //
    "...KWggggggggggggggWK...", //
    "...KWWWWWWWWWWWWWWWWK...", //
    "...KWRRWWRWWWRWRRWWWK...", //
    "...KWRWRWRRWRRWRWRWWK...", //
    "...KWRRWWRWRWRWRRWWWK...", //
    "...KWRWRWRWWWRWRWWWWK...", //
    "...KWRRWWRWWWRWRWWWWK...", //
    "...KWWWWWWWWWWWWWWWWK...", //
    "...KKKKKKKKKKKKKKKKKK...", //
};

// A board: black edge, a light bevel, a cream face with an orange rule inside and a screw in
// each corner, casting a shadow to the lower right.
void paintBoard(QImage& image, const QRect& area) {
    // Each fill overdraws the one before it. The shadow block, offset by 3, survives only as a
    // strip to the right of and below the board. White remains as the top and left bevel at inset
    // 1, the (5, 5, 4) block remains as the bottom and right bevel at w - 2 and h - 2, and the
    // cream face covers the rest.
    const int l = area.left();
    const int t = area.top();
    const int w = area.width();
    const int h = area.height();
    fillBlock(image, l + 3, t + 3, w, h, msxColour(0, 0, 0));
    fillBlock(image, l, t, w, h, msxColour(0, 0, 0));
    fillBlock(image, l + 1, t + 1, w - 2, h - 2, msxColour(7, 7, 7));
    fillBlock(image, l + 2, t + 2, w - 3, h - 3, msxColour(5, 5, 4));
    fillBlock(image, l + 2, t + 2, w - 4, h - 4, msxColour(7, 7, 6));
    // A one-dot orange rule inset 4 dots from each edge: rows t + 4 and t + h - 5, and columns l +
    // 4 and l + w - 5.
    fillBlock(image, l + 4, t + 4, w - 8, 1, msxColour(7, 4, 0));
    fillBlock(image, l + 4, t + h - 5, w - 8, 1, msxColour(7, 4, 0));
    fillBlock(image, l + 4, t + 4, 1, h - 8, msxColour(7, 4, 0));
    fillBlock(image, l + w - 5, t + 4, 1, h - 8, msxColour(7, 4, 0));
    // Each 2 x 2 screw sits 6 dots in from its nearest edges (a screw at w - 8 is 2 dots wide and
    // so ends 6 dots from the right edge), with a lighter dot at its top left.
    for (const QPoint& corner : {QPoint(l + 6, t + 6), QPoint(l + w - 8, t + 6),
                                 QPoint(l + 6, t + h - 8), QPoint(l + w - 8, t + h - 8)}) {
        fillBlock(image, corner.x(), corner.y(), 2, 2, msxColour(3, 3, 3));
        image.setPixel(corner, msxColour(6, 6, 6));
    }
}

void paintJapanese(QImage& image, int left, int top, const QString& text, const QString& family,
                   QRgb colour) {
    QFont font(family);
    font.setPixelSize(12);
    // Hard-edged glyphs: the picture is indexed and shown with every dot doubled.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(colour));
    // drawText takes the baseline, so adding the ascent puts the top of the line at top. The
    // painter ends when the function returns.
    painter.drawText(left, top + painter.fontMetrics().ascent(), text);
}

} // namespace

void paintNoticeSign(QImage& image, const QRect& area, const QString& japaneseFamily) {
    paintBoard(image, area);
    // With the sign at 212 x 52, the 24 x 39 drawing spans columns 9 to 32 and rows 7 to 45,
    // inside the rule at row 47, and the text column starts at 42.
    paintArt(image, area.left() + 9, area.top() + 7, DropPicture, signInks());
    const int textLeft = area.left() + 42;
    const QRgb ink = msxColour(0, 0, 2);
    paintJapanese(image, textLeft, area.top() + 7, QStringLiteral(u"ＢＭＰファイルを"),
                  japaneseFamily, ink);
    paintJapanese(image, textLeft, area.top() + 21, QStringLiteral(u"ここにドロップしてください"),
                  japaneseFamily, ink);
    // The 9-dot-high PixelFont line starts at row 37 and ends at row 45, just above the rule at
    // row 47.
    PixelFont::draw(image, textLeft, area.top() + 37, "Drop BMP files here", msxColour(5, 0, 0));
}

} // namespace tarvelo::resources
