#pragma once

#include "app/SmallDialogs.h"

#include <QString>

#include <cstdint>

class QPoint;

namespace tarvelo {

/// A colour picked in the original-picture window and where: `color` in the layout colours
/// take everywhere in the program (red in bits 0..7, green in 8..15, blue in 16..23), its three
/// channels, and the position in the window's client area.
struct PickedColor {
    std::uint32_t color = 0;
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// The colour value that stands for a dot whose colour could not be read: all 32 bits set,
/// which shows as FFFFFFFFH with 255 in each channel.
inline constexpr std::uint32_t UnreadableColor = 0xFFFFFFFFu;

/// The record for `color` (channels taken from its low three bytes) picked at `position`.
PickedColor pickedColor(std::uint32_t color, QPoint position);

/// The colour code as the dialog shows it: eight upper-case hexadecimal digits of the whole
/// value (00, then blue, green and red) followed by "H", as "000000FFH" for pure red.
QString colorCodeText(std::uint32_t color);

/// The eyedropper "スポイト" (dialog 110): the colour code, red, green and blue, the position
/// and a swatch of the colour, painted whenever the dialog is, so it survives being covered.
/// Only shows the values. OK, Enter and the close box close it; Escape does not.
class EyedropperDialog : public OkDialog {
    Q_OBJECT
public:
    EyedropperDialog(const PickedColor& picked, QWidget* owner);
};

} // namespace tarvelo
