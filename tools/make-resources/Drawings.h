#pragma once

#include <QImage>
#include <QString>

namespace tarvelo::resources {

// The pictures the desktop program shows about itself. Each function draws one resource.

/// Program icon: a monitor showing a small landscape. 16 and 32 are pixel art in 16 colours
/// (indexed); 48 and larger are full colour.
QImage drawProgramIcon(int size);

/// Script window icon: a page of listing, 16 or 32 dots, indexed, 16 colours.
QImage drawScriptIcon(int size);

/// Eyedropper mouse pointer: 32 x 32, black and white on transparent, tip at (0, 31).
QImage drawEyedropperCursor();

/// Title picture: 256 x 212, indexed, shown 2x on the 512 x 424 main display. The Japanese
/// text is set in the font family given, without smoothing.
QImage drawTitlePicture(const QString& japaneseFamily);

} // namespace tarvelo::resources
