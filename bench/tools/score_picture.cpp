// Scores pictures made by other programs as `tarvelo-cli --quality` scores its own, so that the
// quality report can set them side by side. Pictures are binary PPM (P6, maxval 255).
//   score_picture REFERENCE RESULT
//       prints "mean CIEDE2000 X, SSIM Y" of RESULT against REFERENCE (same size).
//   score_picture --snap PICTURE COLOURS
//       writes the distinct colours of PICTURE (at most 16 expected), each moved to the nearest
//       of the 512 MSX2 palette colours, as a one-line PPM for ImageMagick's -remap.
//   score_picture --screen8 COLOURS
//       writes the 256 SCREEN8 colours as a one-line PPM.
//   score_picture --plain-yjk 10|12 REFERENCE RESULT
//       codes REFERENCE as a plain YJK coder would (J and K the mean of each group of four, Y
//       of each dot the best of all under the MSX2+ decode, Floyd-Steinberg in 8-bit sRGB) and
//       writes what the MSX2+ shows for it.
#include "engine/ColourLevels.h"
#include "engine/QualityMetrics.h"
#include "engine/YjkDecode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tarvelo::RgbPixel;

// dots holds width * height colours, row by row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<RgbPixel> dots;
};

/// The next word of a PPM header, passing over comments (# to the end of the line).
std::string headerWord(std::istream& in) {
    std::string word;
    // A word that starts with # skips the rest of its line; when reading fails, the word returned
    // is whatever was last read or empty, and no header check accepts it.
    while (in >> word && word[0] == '#') {
        std::string rest;
        std::getline(in, rest);
    }
    return word;
}

std::optional<Picture> readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Picture picture;
    // Only binary RGB PPM is read; any other magic word yields nullopt.
    if (headerWord(in) != "P6") {
        return std::nullopt;
    }
    try {
        picture.width = std::stoi(headerWord(in));
        picture.height = std::stoi(headerWord(in));
        // stoi throws on a word that is not a number, which the catch turns into nullopt; maxval
        // must be 255, so each channel is one byte.
        if (std::stoi(headerWord(in)) != 255 || picture.width <= 0 || picture.height <= 0) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Skips the single whitespace byte between maxval and the binary data.
    in.get();
    // Three bytes per dot: a 4 x 2 picture reads 24 bytes.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(picture.width) *
                                     static_cast<std::size_t>(picture.height) * 3);
    // A file shorter than the header promises yields nullopt.
    if (!in.read(reinterpret_cast<char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    for (std::size_t n = 0; n < bytes.size(); n += 3) {
        picture.dots.push_back(tarvelo::makeRgbPixel(bytes[n], bytes[n + 1], bytes[n + 2]));
    }
    return picture;
}

bool writePpm(const std::string& path, const Picture& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    for (const RgbPixel dot : picture.dots) {
        const char rgb[3] = {static_cast<char>(tarvelo::redOf(dot)),
                             static_cast<char>(tarvelo::greenOf(dot)),
                             static_cast<char>(tarvelo::blueOf(dot))};
        out.write(rgb, 3);
    }
    // True only if every write and the final flush succeeded.
    return static_cast<bool>(out.flush());
}

int nearestThreeBitLevel(int value) {
    int best = 0;
    // The strict < keeps the lower level on a tie between two equally near levels.
    for (int level = 1; level < 8; ++level) {
        const auto distance = [value](int l) {
            return std::abs(tarvelo::ThreeBitLevels[static_cast<std::size_t>(l)] - value);
        };
        if (distance(level) < distance(best)) {
            best = level;
        }
    }
    return best;
}

Picture oneLine(const std::set<RgbPixel>& colours) {
    // The set has already sorted the colours and merged duplicates, so the line is one dot wide
    // per distinct colour.
    Picture line{static_cast<int>(colours.size()), 1, {colours.begin(), colours.end()}};
    return line;
}

Picture plainYjk(const Picture& source, int mode) {
    // Mode 10 tries only even Y values and mode 12 all 32.
    const int yStep = mode == 10 ? 2 : 1;
    const auto w = static_cast<std::size_t>(source.width);
    Picture shown{source.width, source.height, std::vector<RgbPixel>(source.dots.size())};
    using Error = std::array<double, 3>;
    // Error rows have two extra entries: entry x + 1 belongs to dot x, so the spread to x - 1 and
    // x + 1 never leaves the vector at either edge.
    std::vector<Error> current(w + 2);
    std::vector<Error> next(w + 2);
    for (std::size_t y = 0; y < static_cast<std::size_t>(source.height); ++y) {
        // next is cleared before each line, and the swap below makes it the following line's
        // incoming error.
        std::fill(next.begin(), next.end(), Error{});
        for (std::size_t x0 = 0; x0 + 4 <= w; x0 += 4) {
            const auto targetOf = [&](std::size_t x) {
                const RgbPixel dot = source.dots[y * w + x];
                // The carried error can push a target below 0 or above 255; it is clamped only
                // when J and K are estimated.
                return Error{tarvelo::redOf(dot) + current[x + 1][0],
                             tarvelo::greenOf(dot) + current[x + 1][1],
                             tarvelo::blueOf(dot) + current[x + 1][2]};
            };
            double sumJ = 0;
            double sumK = 0;
            for (std::size_t x = x0; x < x0 + 4; ++x) {
                const Error t = targetOf(x);
                // Each channel is scaled to 0..31: 255 gives 31 and 128 gives about 15.56.
                const double r = std::clamp(t[0], 0.0, 255.0) * 31 / 255;
                const double g = std::clamp(t[1], 0.0, 255.0) * 31 / 255;
                const double b = std::clamp(t[2], 0.0, 255.0) * 31 / 255;
                const double luminance = b / 2 + r / 4 + g / 8;
                sumJ += r - luminance;
                // Each dot's J and K are its red and green less this luminance, e.g. r 31, g 0, b
                // 0 gives luminance 7.75, J 23.25 and K -7.75; the group uses their rounded means,
                // clamped to -32..31.
                sumK += g - luminance;
            }
            const int j = std::clamp(static_cast<int>(std::lround(sumJ / 4)), -32, 31);
            const int k = std::clamp(static_cast<int>(std::lround(sumK / 4)), -32, 31);
            for (std::size_t x = x0; x < x0 + 4; ++x) {
                // Targets are taken again here, so dots 2 to 4 of the group now include error
                // spread from the dots before them that the J and K means did not see.
                const Error t = targetOf(x);
                double bestDistance = 1e30;
                RgbPixel best = 0;
                // Every tried Y is decoded with the group's j and k, and the colour nearest in
                // squared RGB distance is kept; on a tie the smaller Y stays.
                for (int luminance = 0; luminance < 32; luminance += yStep) {
                    const RgbPixel rgb =
                        tarvelo::rgbOfYjkDot(tarvelo::decodeYjkDot(luminance, j, k));
                    const double dr = t[0] - tarvelo::redOf(rgb);
                    const double dg = t[1] - tarvelo::greenOf(rgb);
                    const double db = t[2] - tarvelo::blueOf(rgb);
                    const double distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = rgb;
                    }
                }
                shown.dots[y * w + x] = best;
                const Error error{t[0] - tarvelo::redOf(best), t[1] - tarvelo::greenOf(best),
                                  t[2] - tarvelo::blueOf(best)};
                // Floyd-Steinberg weights: 7/16 to the right, 3/16 below left, 5/16 below and 1/16
                // below right, in 8-bit sRGB units.
                for (std::size_t c = 0; c < 3; ++c) {
                    current[x + 2][c] += error[c] * 7 / 16;
                    next[x][c] += error[c] * 3 / 16;
                    next[x + 1][c] += error[c] * 5 / 16;
                    next[x + 2][c] += error[c] * 1 / 16;
                }
            }
        }
        std::swap(current, next);
    }
    return shown;
}

int usage() {
    std::cerr << "usage: score_picture REFERENCE RESULT | --snap PICTURE COLOURS | --screen8 "
                 "COLOURS | --plain-yjk 10|12 REFERENCE RESULT\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--screen8") {
        std::set<RgbPixel> colours;
        // All 256 codes go through screen8Colour, and the set merges any that give the same
        // colour.
        for (unsigned q = 0; q < 256; ++q) {
            colours.insert(tarvelo::screen8Colour(q));
        }
        return writePpm(args[1], oneLine(colours)) ? 0 : 1;
    }
    if (args.size() == 3 && args[0] == "--snap") {
        const std::optional<Picture> picture = readPpm(args[1]);
        if (!picture) {
            return 1;
        }
        std::set<RgbPixel> colours;
        for (const RgbPixel dot : picture->dots) {
            // Each channel snaps separately to the nearest of 8 levels, so only the 512
            // combinations can appear.
            colours.insert(tarvelo::levelsToRgb(nearestThreeBitLevel(tarvelo::redOf(dot)),
                                                nearestThreeBitLevel(tarvelo::greenOf(dot)),
                                                nearestThreeBitLevel(tarvelo::blueOf(dot))));
        }
        return writePpm(args[2], oneLine(colours)) ? 0 : 1;
    }
    if (args.size() == 4 && args[0] == "--plain-yjk" && (args[1] == "10" || args[1] == "12")) {
        const std::optional<Picture> picture = readPpm(args[2]);
        // args[1] was already checked to be "10" or "12" before stoi reads it.
        return picture && writePpm(args[3], plainYjk(*picture, std::stoi(args[1]))) ? 0 : 1;
    }
    // Any argument list that matches none of the options above must be exactly REFERENCE RESULT.
    if (args.size() != 2) {
        return usage();
    }
    const std::optional<Picture> reference = readPpm(args[0]);
    const std::optional<Picture> result = readPpm(args[1]);
    // The scores compare dot by dot, so both pictures must read and match in width and height.
    if (!reference || !result || reference->width != result->width ||
        reference->height != result->height) {
        std::cerr << "score_picture: cannot read both pictures at the same size\n";
        return 1;
    }
    const std::optional<tarvelo::QualityScores> scores =
        tarvelo::measureQuality(reference->dots, result->dots, reference->width, reference->height);
    if (!scores) {
        return 1;
    }
    std::printf("mean CIEDE2000 %.3f, SSIM %.4f\n", scores->meanDeltaE2000, scores->ssim);
    return 0;
}
