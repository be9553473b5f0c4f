#include "settings_dialog/DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace tarvelo {

namespace {

// units x base / divisor, rounded half away from zero.
int scaled(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

} // namespace

QFont dialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                      QStringLiteral("VL PGothic")});
    font.setPointSize(9);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average character width is taken over the 52 Latin letters and rounded to the nearest
    // pixel, as dialog templates measure their font.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseWidth = std::max(1, (letters / 26 + 1) / 2);
    m_baseHeight = std::max(1, metrics.height());
}

int DialogUnits::x(int units) const {
    return scaled(units, m_baseWidth, 4);
}

int DialogUnits::y(int units) const {
    return scaled(units, m_baseHeight, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    const int pixelLeft = x(left);
    const int pixelTop = y(top);
    return {pixelLeft, pixelTop, x(left + width) - pixelLeft, y(top + height) - pixelTop};
}

} // namespace tarvelo
