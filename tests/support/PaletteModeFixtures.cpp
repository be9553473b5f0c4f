/*
 * Encodes a picture dot by dot, top line first, into 4-bit indexes packed two per byte or into one
 * SCREEN8 byte per dot. For each dot it adds an ordered-dither offset, then the errors its upper
 * and left neighbours passed on, and then picks a half-tone tile, the nearest allowed palette
 * entry or an 8-bit level code. That dot's own error is stored in a table covering the whole
 * picture. The helpers give channel access, the dither cells each channel reads, squared colour
 * distance and the SCREEN8 code.
 */
#include "support/PaletteModeFixtures.h"

#include "engine/DitherPatterns.h"

#include <algorithm>
#include <array>

namespace tarvelo::testing {

namespace {

// Eight and four levels spread from 0 to 255, used to turn a SCREEN8 code back into a colour.
const int Three[8] = {0, 36, 72, 109, 145, 182, 218, 255};
const int Two[4] = {0, 85, 170, 255};

// Channel 0 is the low byte, which the SCREEN8 decoding below fills from the red field.
int channel(RgbPixel p, int c) {
    return static_cast<int>((p >> (8 * c)) & 0xFF);
}

// Row and column of the matrix element each channel uses, before wrapping at 8.
std::array<std::array<int, 2>, 3> ditherCells(std::uint32_t combine, int x, int y) {
    // Mode 0 reads the cell (x, y) for red, the transposed cell for green and a mirrored column
    // for blue; mode 1 shares one cell; mode 2 shifts the column by 0, 1 and 2; any other value
    // shifts the row instead.
    switch (combine) {
    case 0:
        return {{{x, y}, {y, x}, {7 - x % 8, y}}};
    case 1:
        return {{{y, x}, {y, x}, {y, x}}};
    case 2:
        return {{{y, x}, {y, x + 1}, {y, x + 2}}};
    default:
        return {{{y, x}, {y + 1, x}, {y + 2, x}}};
    }
}

// Squared distance over the three channels; long long because dithering and carried error can push
// values well outside 0 to 255.
long long distance(const int value[3], RgbPixel colour) {
    long long sum = 0;
    for (int c = 0; c < 3; ++c) {
        const long long d = static_cast<long long>(channel(colour, c)) - value[c];
        sum += d * d;
    }
    return sum;
}

// Rounds each channel to 8 levels (blue to 4) and packs them as green, red, blue from the top bits
// down; 128 gives (7 x 128 + 126) / 255 = 4. With mesh there are twice as many levels: the halves
// are used, and on odd dots the leftover half level is added, so 128 gives red level 7, 3 on even
// dots and 4 on odd ones. Since 14 is even, adding it never carries into the next field.
int screen8Value(const int v[3], bool mesh, bool oddDot) {
    if (!mesh) {
        const int r = std::clamp((7 * v[0] + 126) / 255, 0, 7);
        const int g = std::clamp((7 * v[1] + 126) / 255, 0, 7);
        const int b = std::clamp((3 * v[2] + 108) / 255, 0, 3);
        return (g << 5) | (r << 2) | b;
    }
    const int r = std::clamp((14 * v[0] + 126) / 255, 0, 14);
    const int g = std::clamp((14 * v[1] + 126) / 255, 0, 14);
    const int b = std::clamp((6 * v[2] + 108) / 255, 0, 6);
    int result = (g / 2) * 32 + (r / 2) * 4 + b / 2;
    if (oddDot) {
        result += (g % 2) * 32 + (r % 2) * 4 + b % 2;
    }
    return result;
}

} // namespace

std::vector<std::uint8_t> referencePaletteEncode(const std::vector<RgbPixel>& picture, int width,
                                                 int lines, const ConversionSettings& settings,
                                                 const std::vector<RgbPixel>& paletteColours,
                                                 const std::vector<HalfToneTile>& tiles) {
    // Screen modes 0 and 1 (and lower) use 4-bit indexes; (dots + 1) / 2 bytes leaves the last low
    // nibble zero for an odd count.
    const bool sixteen = settings.screenMode <= 1;
    const bool mesh = settings.meshTile != 0;
    // k is the share of the error passed on, in 1/1024ths; with diffusion off it is 0, so `passed`
    // stays zero.
    const int k = settings.errorDiffusion != 0
                      ? static_cast<int>(settings.diffusionCoefficient * 1024.0f)
                      : 0;
    const std::size_t dots = static_cast<std::size_t>(width) * static_cast<std::size_t>(lines);
    std::vector<std::uint8_t> out(sixteen ? (dots + 1) / 2 : dots, 0);
    std::vector<std::array<int, 3>> passed(dots, {0, 0, 0});
    // Clears the low colorPrecision bits of each channel: a precision of 2 gives 0xFC, repeated
    // into all three bytes of the key.
    const unsigned mask = (0xFFu << settings.colorPrecision) & 0xFFu;
    const RgbPixel key = settings.zeroColor & (mask * 0x010101u);

    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t n = static_cast<std::size_t>(y * width + x);
            int v[3];
            for (int c = 0; c < 3; ++c) {
                v[c] = channel(picture[n], c);
            }
            if (settings.ditherPattern >= 1 && settings.ditherPattern <= 8) {
                const auto cells = ditherCells(settings.ditherCombine, x, y);
                for (int c = 0; c < 3; ++c) {
                    const int row = cells[c][0] % 8;
                    const int column = cells[c][1] % 8;
                    v[c] += 2 * DitherPatterns[settings.ditherPattern - 1][row][column] - 16;
                }
            }
            for (int c = 0; c < 3; ++c) {
                // Neighbour errors are summed in 16 bits and wrap, and only the dots above and to
                // the left contribute.
                std::int16_t carried = 0;
                if (y > 0) {
                    carried = static_cast<std::int16_t>(passed[n - width][c]);
                }
                if (x > 0) {
                    carried = static_cast<std::int16_t>(carried + passed[n - 1][c]);
                }
                v[c] += carried;
            }

            int value = 0;
            RgbPixel q = 0;
            // The nearest tile's mixed colour is the one the error is measured against, while the
            // index alternates between its two entries on a checkerboard; strict < keeps the first
            // tile on ties.
            if (sixteen && mesh && !tiles.empty()) {
                long long best = 2147483647;
                std::size_t found = 0;
                for (std::size_t t = 0; t < tiles.size(); ++t) {
                    if (distance(v, tiles[t].mixedColour) < best) {
                        best = distance(v, tiles[t].mixedColour);
                        found = t;
                    }
                }
                value = (x + y) % 2 == 0 ? tiles[found].entryA : tiles[found].entryB;
                q = tiles[found].mixedColour;
            } else if (sixteen) {
                long long best = 2147483647;
                int found = -1;
                int firstAllowed = -1;
                // Entries are skipped when zero is excluded or their mode is 1; ties keep the
                // lower index, and with none allowed the value falls back to 0.
                for (int e = 0; e < 16; ++e) {
                    if ((e == 0 && settings.skipColorZero != 0) ||
                        settings.paletteEntryMode[e] == 1) {
                        continue;
                    }
                    if (firstAllowed < 0) {
                        firstAllowed = e;
                    }
                    if (distance(v, paletteColours[e]) < best) {
                        best = distance(v, paletteColours[e]);
                        found = e;
                    }
                }
                value = found >= 0 ? found : std::max(firstAllowed, 0);
                q = paletteColours[value];
            } else {
                value = screen8Value(v, mesh, (x + y) % 2 == 1);
                if (value == 0 && settings.skipColorZero != 0) {
                    // Code 4 is red level 1 with green and blue at 0, used in place of the
                    // excluded zero.
                    value = 4;
                }
                q = static_cast<RgbPixel>(Three[(value >> 2) & 7]) |
                    static_cast<RgbPixel>(Three[value >> 5] << 8) |
                    static_cast<RgbPixel>(Two[value & 3] << 16);
            }

            if (k != 0) {
                for (int c = 0; c < 3; ++c) {
                    // With v = 140, a chosen level of 128 and k = 512, the error is 12 x 512 /
                    // 1024 = 6; it is clamped to 16 bits, and magnitudes below cutOffError are
                    // dropped.
                    long long e = static_cast<long long>(v[c] - channel(q, c)) * k / 1024;
                    e = std::clamp(e, -32768LL, 32767LL);
                    if (e < 0 ? -e < settings.cutOffError : e < settings.cutOffError) {
                        e = 0;
                    }
                    passed[n][c] = static_cast<int>(e);
                }
            }
            // Done after the error is stored, so a transparent dot still diffuses its error.
            if (settings.zeroMode != 0 && q == key) {
                value = 0;
            }
            if (!sixteen) {
                out[n] = static_cast<std::uint8_t>(value);
            } else if (n % 2 == 0) {
                out[n / 2] = static_cast<std::uint8_t>(value << 4);
            } else {
                out[n / 2] = static_cast<std::uint8_t>(out[n / 2] | value);
            }
        }
    }
    return out;
}

} // namespace tarvelo::testing
