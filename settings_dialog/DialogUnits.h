#pragma once

#include <QFont>
#include <QRect>

namespace tarvelo {

/// The font of the program's dialogs: "ＭＳ Ｐゴシック" at 9 points, with the proportional
/// Japanese Gothic fonts that stand in for it where it is not installed (IPAPGothic first).
QFont dialogFont();

/// Dialog units of a dialog laid out in `font`: a horizontal unit is a quarter of the font's
/// average character width, a vertical unit an eighth of its height, both rounded to the
/// nearest pixel per edge, so that neighbouring controls share their edges exactly.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int baseWidth() const { return m_baseWidth; }
    int baseHeight() const { return m_baseHeight; }

    int x(int units) const;
    int y(int units) const;
    /// The pixel rectangle of a control at (x, y) with size (width, height) in dialog units.
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};

} // namespace tarvelo
