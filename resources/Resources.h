#pragma once

#include <QPoint>
#include <QStringList>

namespace tarvelo {

// The pictures of the program itself, compiled in under :/resources/ (library tarvelo_resources).

/// The program icon (resource 101) at every size drawn, smallest first: 16 and 32 dots in 16
/// colours for windows, 48, 64, 128 and 256 in full colour for desktops. Paths such as
/// ":/resources/icon101-16.png".
QStringList programIconPaths();

/// The script window's icon (resource 113), 16 and 32 dots, smallest first.
QStringList scriptIconPaths();

/// The eyedropper mouse pointer (resource 108): 32 x 32, black and white on transparent.
inline constexpr char EyedropperCursorPath[] = ":/resources/cursor108.png";

/// The dot of the eyedropper that picks: its tip, at the lower-left corner.
inline constexpr QPoint EyedropperHotSpot{0, 31};

/// The title picture (resource 106): a BMP file of 256 x 212 dots at 8 bits per dot.
inline constexpr char TitlePicturePath[] = ":/resources/title106.bmp";

} // namespace tarvelo
