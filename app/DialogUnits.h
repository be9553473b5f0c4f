#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace tarvelo {

/// The font of the program's small dialogs: "ＭＳ Ｐゴシック" 9 points, with the installed
/// proportional Japanese fonts as fallbacks.
QFont smallDialogFont();

/// Places controls laid out in dialog units the way the platform's dialog manager does: a
/// horizontal unit is a quarter of the dialog font's average character width, a vertical unit
/// an eighth of its height, each rounded to the nearest pixel.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

} // namespace tarvelo
