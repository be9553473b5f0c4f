/*
 * Converts dialog-unit layouts into pixels for the given font. The constructor measures the font
 * once, and every placement call reuses the two bases it keeps.
 */
#include "app/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace tarvelo {

QFont smallDialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic")});
    font.setPointSize(9);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is that of the 52 Latin letters, rounded, as the dialog manager takes it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The rounded average of the 52 letters' width: a 312-pixel string gives 312 / 26 = 12, then
    // (12 + 1) / 2 = 6 pixels.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::toPixelsX(int units) const {
    // Rounds to the nearest pixel. With a base of 6, ten units give (60 + 2) / 4 = 15 pixels.
    return (units * m_baseX + 2) / 4;
}

int DialogUnits::toPixelsY(int units) const {
    return (units * m_baseY + 4) / 8;
}

QRect DialogUnits::rect(int x, int y, int width, int height) const {
    return {toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height)};
}

QSize DialogUnits::size(int width, int height) const {
    return {toPixelsX(width), toPixelsY(height)};
}

} // namespace tarvelo
