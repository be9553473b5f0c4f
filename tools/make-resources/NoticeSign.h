#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace tarvelo::resources {

/// The sign on the title picture that asks, in Japanese and in English, for BMP files to be
/// dropped on the window. Uses only MSX2 palette colours, and no smoothing.
void paintNoticeSign(QImage& image, const QRect& area, const QString& japaneseFamily);

} // namespace tarvelo::resources
