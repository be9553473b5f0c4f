/*
 * Paints a disk picture from a character grid, where each letter selects an ink from diskInks. A
 * black copy of every non-clear dot is first laid 3 dots right and 3 dots down; paintArt then
 * copies the grid over it at (left, top). The disk therefore hides all of the shadow but a 3-dot
 * band along its right and lower edges, which makes the whole thing 33 x 33 dots.
 */
#include "Floppy.h"

#include "PixelArt.h"

#include <string_view>
#include <vector>

namespace tarvelo::resources {

namespace {

// A 3.5-inch disk, where the converted screens go: 30 x 30 dots.
const std::vector<std::string_view> Disk = {
    "KKKKKKKKKKKKKKKKKKKKKKKKKK....", //
    "KBBBBBLLLLLLLLLLLLLLLLBBBBK...", //
    "KBBBBBLWWWWWWWWWKKKLLLBBBBBK..", //
    "KBBBBBLWLLLLLLLLKKKLLLBBBBBBK.", //
    "KBBBBBLWLLLLLLLLKKKLLLBBBBBBBK", //
    "KBBBBBLWLLLLLLLLKKKLLLBBBBBBBK", //
    "KBBBBBLWLLLLLLLLKKKLLLBBBBBBBK", //
    "KBBBBBLWLLLLLLLLKKKLLLBBBBBBBK", //
    "KBBBBBLWLLLLLLLLKKKLLLBBBBBBBK", //
    "KBBBBBLLLLLLLLLLLLLLLLBBBBBBBK", //
    "KBBBBBGGGGGGGGGGGGGGGGBBBBBBBK", //
    "KBBBBBBBBBBBBBBBBBBBBBBBBBBBBK", //
    "KBBBBBBBBBBBBBBBBBBBBBBBBBBBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWRRRRRRRRRRRRRRRRRRRRRRWBBK", //
    "KBBWOOOOOOOOOOOOOOOOOOOOOOWBBK", //
    "KBBWYYYYYYYYYYYYYYYYYYYYYYWBBK", //
    "KBBWggggggggggggggggggggggWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWWGGGGGGGGGGGGGGGGGGGWWWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWWGGGGGGGGGGGGGWWWWWWWWWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWWGGGGGGGGGGGGGGGGWWWWWWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KBBWWWWWWWWWWWWWWWWWWWWWWWWBBK", //
    "KKKBBBBBBBBBBBBBBBBBBBBBBBBBBK", //
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", //
};

const InkTable& diskInks() {
    // A function-local static, so the table is built on the first call and shared by later ones.
    static const InkTable inks{
        {'.', qRgba(0, 0, 0, 0)},  {'K', msxColour(0, 0, 0)}, {'B', msxColour(1, 1, 4)},
        {'L', msxColour(5, 5, 5)}, {'W', msxColour(7, 7, 7)}, {'G', msxColour(3, 3, 3)},
        {'R', msxColour(7, 0, 0)}, {'O', msxColour(7, 4, 0)}, {'Y', msxColour(7, 7, 0)},
        {'g', msxColour(0, 6, 0)},
    };
    return inks;
}

} // namespace

void paintFloppyDisk(QImage& image, int left, int top) {
    // The shadow first: the same outline, offset and all black.
    for (std::size_t row = 0; row < Disk.size(); ++row) {
        for (std::size_t column = 0; column < Disk[row].size(); ++column) {
            // The shadow follows the disk's outline, so it is built only from dots that are not
            // clear.
            if (Disk[row][column] != '.') {
                const int x = left + 3 + static_cast<int>(column);
                const int y = top + 3 + static_cast<int>(row);
                // Shadow dots outside the image are dropped, so the disk can be placed near or
                // across an edge.
                if (image.valid(x, y)) {
                    image.setPixel(x, y, msxColour(0, 0, 0));
                }
            }
        }
    }
    // Drawn after the shadow so the disk covers it.
    paintArt(image, left, top, Disk, diskInks());
}

} // namespace tarvelo::resources
