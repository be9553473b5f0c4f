/*
 * Builds the fixed-pitch Japanese font, listing fallback families in the order Qt should try them.
 */
#include "app/Fonts.h"

#include <QStringList>

namespace tarvelo {

QFont fixedPitchJapaneseFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                      QStringLiteral("VL Gothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    // Fixed pitch, the typewriter hint and no kerning all favour fonts whose characters share one
    // advance.
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setKerning(false);
    return font;
}

} // namespace tarvelo
