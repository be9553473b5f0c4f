#include "Drawings.h"

#include <cmath>
#include <cstdlib>

namespace tarvelo::resources {

namespace {

constexpr int CursorSize = 32;

// The eyedropper lies on the diagonal from its tip, the dot (0, 31), to the upper right. A dot
// (x, y) is measured by `along` = x + (31 - y), its distance from the tip along that diagonal,
// and `across` = x + y - 31, how many diagonal rows it lies off the axis; both count in steps
// of one dot, so every shape below has clean 45-degree edges.
enum class Dot { Clear, Black, White };

// Half the width of the body at each distance from the tip, in diagonal rows: the glass, the
// collar, the neck and the rubber bulb. Negative where there is no body.
int halfWidthAt(int along) {
    if (along < 0) {
        return -1;
    }
    if (along < 34) {
        return 1; // tip and glass tube
    }
    if (along < 38) {
        return 4; // collar
    }
    if (along < 40) {
        return 2; // neck
    }
    const double offset = (along - 49) / 9.5;
    return offset <= 1 ? static_cast<int>(std::lround(5 * std::sqrt(1 - offset * offset))) : -1;
}

// The liquid drawn up into the tube, and the collar, are black; the rest of the body is white.
Dot bodyDot(int along) {
    return along < 14 || (along >= 34 && along < 38) ? Dot::Black : Dot::White;
}

bool inBody(int x, int y) {
    if (x < 0 || y < 0 || x >= CursorSize || y >= CursorSize) {
        return false;
    }
    const int along = x + (CursorSize - 1 - y);
    const int across = x + y - (CursorSize - 1);
    return std::abs(across) <= halfWidthAt(along);
}

Dot dotAt(int x, int y) {
    if (inBody(x, y)) {
        return bodyDot(x + (CursorSize - 1 - y));
    }
    // The outline: clear dots beside the body (not only corner to corner), so it is one dot wide.
    const bool besideBody =
        inBody(x - 1, y) || inBody(x + 1, y) || inBody(x, y - 1) || inBody(x, y + 1);
    return besideBody ? Dot::Black : Dot::Clear;
}

} // namespace

QImage drawEyedropperCursor() {
    QImage image(CursorSize, CursorSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < CursorSize; ++y) {
        for (int x = 0; x < CursorSize; ++x) {
            switch (dotAt(x, y)) {
            case Dot::Clear:
                break;
            case Dot::Black:
                image.setPixel(x, y, qRgb(0, 0, 0));
                break;
            case Dot::White:
                image.setPixel(x, y, qRgb(255, 255, 255));
                break;
            }
        }
    }
    return image;
}

} // namespace tarvelo::resources
