#pragma once

#include <QImage>

namespace tarvelo::resources {

/// A floppy disk in pixel art with its shadow, 33 x 33 dots from (left, top).
void paintFloppyDisk(QImage& image, int left, int top);

} // namespace tarvelo::resources
