#pragma once

#include <QFont>

namespace tarvelo {

/// "ＭＳ ゴシック" at `pixelSize` pixels, normal weight, fixed pitch, with the installed Japanese
/// fixed-pitch Gothic fonts standing in for it where it is missing.
QFont fixedPitchJapaneseFont(int pixelSize);

} // namespace tarvelo
