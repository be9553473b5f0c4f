// The encoder against a second, deliberately plain implementation written from the description
// of the YJK layout and its rounding rules: whole-picture loops, 64-bit arithmetic throughout,
// the 16-bit storage of carried errors spelled out as explicit wrap and saturation steps.
// It shares nothing with the encoder but the dither tables.

#include "engine/DitherPatterns.h"
#include "engine/YjkEncoder.h"
#include "support/SamePicture.h"
#include "support/VectorUnitsAllowed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvelo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::firstDifferingDot;
using Wide = std::int64_t;

// Bounds are inclusive; the minimum applies last, so low wins if the bounds cross.
Wide clampWide(Wide value, Wide low, Wide high) { return std::max(low, std::min(high, value)); }

// What storing a sum in a 16-bit signed entry leaves there.
Wide wrap16(Wide value) {
    // C++ % keeps the dividend's sign, so 65536 is added before the second modulo; e.g. 40000
    // gives 40000 - 65536 = -25536 and -40000 gives 25536.
    const Wide unsigned16 = ((value % 65536) + 65536) % 65536;
    return unsigned16 >= 32768 ? unsigned16 - 65536 : unsigned16;
}

// Gives the unclamped-by-caller Y for one dot from its error-adjusted red, green and blue and the
// group's J and K; algorithm 4 and any larger number take the last formula.
Wide referenceY(std::uint32_t algorithm, const std::array<Wide, 3>& c, Wide j, Wide k) {
    const Wide r = c[0];
    const Wide g = c[1];
    const Wide b = c[2];
    switch (algorithm) {
    case 0:
        // Repeated halving with truncation; white 255 gives 127, then 191, then 223.
        return clampWide(((g / 2 + r) / 2 + b) / 2, 0, 255);
    case 1: {
        // 195075 is 3 × 255², so any distance below that replaces it; ties keep the lower n
        // because the comparison is strict.
        Wide best = 195075;
        Wide chosen = 0;
        for (Wide n = 0; n < 255; ++n) {
            // Blue is rebuilt from n, J and K the way the search expects, and the squared distance
            // to the dot is taken over all three channels in 64 bits.
            const Wide blue = (50 * n - 20 * j - 10 * k) / 38;
            const Wide d = (n + j - r) * (n + j - r) + (n + k - g) * (n + k - g) +
                           (blue - b) * (blue - b);
            if (d < best) {
                best = d;
                chosen = n;
            }
        }
        return chosen;
    }
    case 2:
        return (4 * (4 * g + 2 * r + b) - 6 * j - 15 * k) / 29;
    case 3:
        return (30 * r + 59 * g + 11 * b) / 100;
    default:
        return (27 * r + 28 * g + 50 * b) / 115;
    }
}

// Y of every dot quantised in picture order; the rounding error goes on to the right and below.
void referenceSecondPass(Bytes& out, std::vector<Wide>& laterY, int width, int lines,
                         Wide rounding, Wide mask, Wide substitute, Wide scale, Wide cut) {
    const auto W = static_cast<std::size_t>(width);
    // Runs in raster order so each dot already holds the error pushed into it from the left and
    // from above.
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto n = static_cast<std::size_t>(y * width + x);
            const Wide v = clampWide(laterY[n], 0, 255);
            // Adding the rounding then masking keeps the top four bits (five in mode 4); with mask
            // 0xF0, v 100 becomes 107 and then 96.
            const Wide q = std::min<Wide>(v + rounding, 255) & mask;
            // The first pass left only the J/K low bits in out, so OR-ing places Y above them.
            const Wide b = out[n] | q;
            out[n] = static_cast<std::uint8_t>(b == 0 ? substitute : b);
            // The whole scaled error goes both right and down, not split; with scale 512, v 100
            // and q 96 send 2 each way. Because the test needs |e| < cut, a cut of 0 never zeroes
            // anything.
            Wide e = (v - q) * scale / 1024;
            if (e < cut && -e < cut) {
                e = 0;
            }
            if (x + 1 < width) {
                laterY[n + 1] = clampWide(laterY[n + 1] + e, -32768, 32767);
            }
            if (y + 1 < lines) {
                laterY[n + W] = clampWide(laterY[n + W] + e, -32768, 32767);
            }
        }
    }
}

Bytes referenceEncode(const std::vector<RgbPixel>& picture, int width, int lines,
                      const ConversionSettings& s) {
    // Mode 4 keeps five bits of Y, so it rounds by 3 under mask 0xF8; every other mode keeps four
    // bits, rounding by 7 under 0xF0.
    const bool twelve = s.screenMode == 4;
    const Wide rounding = twelve ? 3 : 7;
    const Wide mask = twelve ? 0xF8 : 0xF0;
    // With zeroMode 0 a zero byte stays zero; any other mode replaces it with the smallest nonzero
    // Y step.
    const Wide substitute = s.zeroMode == 0 ? 0 : (twelve ? 8 : 16);
    // The coefficient becomes a fixed-point factor over 1024, truncated: 0.43f gives 440 and 0.5f
    // gives 512; with diffusion off the factor is 0 and the second pass is skipped.
    const Wide scale =
        s.errorDiffusion != 0 ? static_cast<Wide>(s.diffusionCoefficient * 1024.0f) : 0;
    const Wide cut = s.cutOffError;
    // A null matrix means the pattern adds no dither.
    const DitherMatrix* matrix = ditherMatrixFor(s.ditherPattern);
    const auto W = static_cast<std::size_t>(width);

    // Two error rows swap roles by line parity: cur holds what this line received, nxt collects
    // what goes down. The five spare entries absorb writes to x0 + j + 1 past the right edge of a
    // partial last group.
    std::vector<std::array<Wide, 3>> errors[2] = {std::vector<std::array<Wide, 3>>(W + 5),
                                                  std::vector<std::array<Wide, 3>>(W + 5)};
    std::vector<Wide> laterY(W * static_cast<std::size_t>(lines), 0);
    Bytes out(laterY.size(), 0);

    for (int y = 0; y < lines; ++y) {
        auto& cur = errors[y % 2];
        auto& nxt = errors[(y + 1) % 2];
        // Dots are handled in groups of four that share one J and one K.
        for (int x0 = 0; x0 < width; x0 += 4) {
            std::array<std::array<Wide, 3>, 4> c{};
            auto fetch = [&](int j) {
                // Dots past the right edge repeat the last column, while the error index stays
                // unclamped into the spare entries.
                const int column = std::min(x0 + j, width - 1);
                const RgbPixel p = picture[static_cast<std::size_t>(y * width + column)];
                const auto& e = cur[static_cast<std::size_t>(x0 + j)];
                c[static_cast<std::size_t>(j)] = {Wide(p & 0xFF) + e[0],
                                                  Wide((p >> 8) & 0xFF) + e[1],
                                                  Wide((p >> 16) & 0xFF) + e[2]};
            };
            for (int j = 0; j < 4; ++j) {
                fetch(j);
            }
            Wide sj = 0;
            Wide sk = 0;
            for (const auto& dot : c) {
                // J and K come from the mean over the group of (8r - l)/8 and (8g - l)/8, with l =
                // g + 2r + 4b clamped to 11 bits. For white, l is 1785 and each dot adds 255, so J
                // = K = 1020 / 32 = 31.
                const Wide l = clampWide(dot[1] + 2 * dot[0] + 4 * dot[2], 0, 2047);
                sj += 8 * dot[0] - l;
                sk += 8 * dot[1] - l;
            }
            Wide J = clampWide(sj / 32, -256, 255);
            Wide K = clampWide(sk / 32, -256, 255);
            std::array<Wide, 4> Y{};
            for (int j = 0; j < 4; ++j) {
                const auto& dot = c[static_cast<std::size_t>(j)];
                Wide v = referenceY(s.naturalImageAlgorithm, dot, J, K);
                if (matrix != nullptr) {
                    // The dither value is halved and added before clamping, indexed by line and
                    // column modulo 8.
                    v += (*matrix)[static_cast<std::size_t>(y % 8)]
                                  [static_cast<std::size_t>((x0 + j) % 8)] / 2;
                }
                if (scale != 0) {
                    // Rebuilt colour minus the dot gives the error sign; it is wrapped into the
                    // right neighbour's 16-bit entry and assigned, not added, to the same column
                    // of the next row.
                    const std::array<Wide, 3> rebuilt = {v + J, v + K, (5 * v - 2 * J - K) / 4};
                    for (std::size_t ch = 0; ch < 3; ++ch) {
                        Wide e = clampWide((rebuilt[ch] - dot[ch]) * scale / 1024, -32768, 32767);
                        if (e < cut && -e < cut) {
                            e = 0;
                        }
                        auto& right = cur[static_cast<std::size_t>(x0 + j + 1)][ch];
                        right = wrap16(right + e);
                        nxt[static_cast<std::size_t>(x0 + j)][ch] = e;
                    }
                    if (j < 3) {
                        // The next dot is fetched again so its Y sees the error just carried,
                        // though J and K were already fixed from the earlier fetch.
                        fetch(j + 1);
                    }
                }
                Y[static_cast<std::size_t>(j)] = clampWide(v, 0, 255);
            }
            // When recalculation is on, J and K become the rounded mean of red minus Y and green
            // minus Y over the group, using the already error-adjusted colours.
            if (s.jkRecalc != 0) {
                Wide dj = 0;
                Wide dk = 0;
                for (std::size_t j = 0; j < 4; ++j) {
                    dj += c[j][0] - Y[j];
                    dk += c[j][1] - Y[j];
                }
                J = (dj + 2) / 4;
                K = (dk + 2) / 4;
            }
            // Six-bit two's complement, then split into its low and high three bits.
            const Wide j6 = (clampWide(J / 8, -32, 31) + 64) % 64;
            const Wide k6 = (clampWide(K / 8, -32, 31) + 64) % 64;
            // K's low and high halves go to the first two dots of the group and J's to the last
            // two.
            const std::array<Wide, 4> low = {k6 % 8, k6 / 8, j6 % 8, j6 / 8};
            // A partial last group writes only the dots that exist.
            for (int j = 0; j < 4 && x0 + j < width; ++j) {
                const auto n = static_cast<std::size_t>(y * width + x0 + j);
                const auto jj = static_cast<std::size_t>(j);
                // Without diffusion the byte is finished here; otherwise Y waits in laterY for the
                // raster-order second pass.
                if (scale == 0) {
                    const Wide b = (std::min<Wide>(Y[jj] + rounding, 255) & mask) | low[jj];
                    out[n] = static_cast<std::uint8_t>(b == 0 ? substitute : b);
                } else {
                    laterY[n] = Y[jj];
                    out[n] = static_cast<std::uint8_t>(low[jj]);
                }
            }
        }
    }
    if (scale != 0) {
        referenceSecondPass(out, laterY, width, lines, rounding, mask, substitute, scale, cut);
    }
    return out;
}

// Runs the encoder under a VectorUnitsAllowed guard built from the flag and expects it to report
// success.
Bytes encoderOutput(const std::vector<RgbPixel>& picture, int width, int lines,
                    const ConversionSettings& settings, bool vectors = true) {
    const testing::VectorUnitsAllowed use(vectors);
    Bytes output(static_cast<std::size_t>(width * lines), 0);
    EXPECT_TRUE(encodeYjk(picture, width, lines, output, settings, keepGoing));
    return output;
}

/// Smooth shading with a few hard edges and a little grain, as a photograph has.
std::vector<RgbPixel> photoLike(int width, int lines, std::uint32_t seed) {
    // A fixed seed makes the picture the same on every run; grain runs from -8 to 8 and the
    // stripes add 0, 40 or 80 in diagonal bands.
    std::mt19937 random(seed);
    std::vector<RgbPixel> picture;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random() % 17) - 8;
            const int edge = ((x / 7 + y / 5) % 3) * 40;
            const auto channel = [&](int base) {
                return static_cast<std::uint32_t>(std::clamp(base + edge + grain, 0, 255));
            };
            picture.push_back(makeRgbPixel(channel(x * 255 / std::max(1, width - 1) - 40),
                                           channel(y * 200 / std::max(1, lines - 1)),
                                           channel(180 - x * 3 - y * 2)));
        }
    }
    return picture;
}

ConversionSettings settingsFor(std::uint32_t mode, std::uint32_t algorithm) {
    ConversionSettings settings; // diffusion 0.43, dither pattern 2, recalculation on
    settings.screenMode = mode;
    settings.naturalImageAlgorithm = algorithm;
    return settings;
}

TEST(YjkEncoderReference, AgreesWithHandWorkedPictures) {
    ConversionSettings settings = settingsFor(3, 0);
    settings.errorDiffusion = 0;
    settings.ditherPattern = 0;
    settings.jkRecalc = 0;
    const std::vector<RgbPixel> white(4, makeRgbPixel(255, 255, 255));
    // Algorithm 0 gives Y 223, which rounds to 0xE0; J and K are 31, so j6 and k6 are 3 and the
    // low bits per dot are 3, 0, 3, 0.
    EXPECT_EQ(referenceEncode(white, 4, 1, settings), (Bytes{0xE3, 0xE0, 0xE3, 0xE0}));
    // The second-pass case worked out by hand in the encoder's own tests.
    settings.naturalImageAlgorithm = 3;
    settings.errorDiffusion = 1;
    settings.diffusionCoefficient = 0.5f;
    // Here each dot's Y comes out 8 with J and K 0. In the second pass 8 + 7 masks to 0 and sends
    // 8 × 512 / 1024 = 4 right and down, so the next dot reads 12 and rounds up to 16.
    const std::vector<RgbPixel> exact(8, makeRgbPixel(8, 8, 10));
    EXPECT_EQ(referenceEncode(exact, 4, 2, settings), (Bytes{0, 16, 0, 16, 16, 0, 16, 0}));
}

TEST(YjkEncoderReference, EightByTwoWithDiffusionForEachAlgorithm) {
    // Sky, skin, foliage, shadow and highlight: every group mixes colours.
    const std::vector<RgbPixel> picture = {
        makeRgbPixel(120, 170, 230), makeRgbPixel(118, 168, 228), makeRgbPixel(235, 190, 160),
        makeRgbPixel(225, 175, 150), makeRgbPixel(40, 110, 30),   makeRgbPixel(60, 130, 50),
        makeRgbPixel(10, 10, 20),    makeRgbPixel(250, 250, 240), makeRgbPixel(130, 180, 235),
        makeRgbPixel(200, 150, 120), makeRgbPixel(190, 140, 110), makeRgbPixel(30, 90, 25),
        makeRgbPixel(255, 0, 0),     makeRgbPixel(0, 0, 255),     makeRgbPixel(0, 0, 0),
        makeRgbPixel(128, 128, 128),
    };
    for (std::uint32_t mode : {3u, 4u}) {
        for (std::uint32_t algorithm = 0; algorithm <= 4; ++algorithm) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " algorithm " << algorithm);
            ConversionSettings settings = settingsFor(mode, algorithm);
            settings.diffusionCoefficient = 0.5f;
            // Any mismatch is reported as the first differing dot, so an empty string means the
            // two outputs agree.
            EXPECT_EQ(firstDifferingDot(encoderOutput(picture, 8, 2, settings),
                                        referenceEncode(picture, 8, 2, settings), 8),
                      "");
        }
    }
}

// One diffusion setup for the random test: a label for the trace, the diffusion switch, the
// coefficient and the cut-off.
struct Variation {
    const char* what;
    std::uint8_t diffusion;
    float coefficient;
    std::uint32_t cutOffError;
};

TEST(YjkEncoderReference, RandomPicturesUnderEverySetting) {
    // 3.0 lets the carried error run away (16-bit wrap, 64-bit distances); -0.5 turns it over.
    const Variation variations[] = {
        {"no diffusion", 0, 0.43f, 0}, {"0.43", 1, 0.43f, 0},  {"0.5 cut 3", 1, 0.5f, 3},
        {"runaway", 1, 3.0f, 0},       {"negative", 1, -0.5f, 2},
    };
    // One to four groups a line, even and odd line counts: the first pass takes lines in pairs.
    const std::array<std::array<int, 2>, 5> sizes = {{{16, 6}, {10, 5}, {13, 7}, {5, 3}, {1, 4}}};
    // A fixed seed keeps every random picture reproducible.
    std::mt19937 random(20240611);
    int round = 0;
    for (const auto& size : sizes) {
        for (const Variation& v : variations) {
            for (std::uint32_t algorithm = 0; algorithm <= 4; ++algorithm) {
                for (std::uint32_t mode : {3u, 4u}) {
                    std::vector<RgbPixel> picture;
                    for (int i = 0; i < size[0] * size[1]; ++i) {
                        // Only the low 24 bits are kept, so each pixel has a random value in every
                        // colour channel and nothing above.
                        picture.push_back(random() & 0xFFFFFFu);
                    }
                    ConversionSettings settings = settingsFor(mode, algorithm);
                    settings.errorDiffusion = v.diffusion;
                    settings.diffusionCoefficient = v.coefficient;
                    settings.cutOffError = v.cutOffError;
                    // The running counter cycles the nine dither patterns, recalculation and the
                    // three zero modes across cases instead of nesting more loops.
                    settings.ditherPattern = static_cast<std::uint32_t>(round % 9);
                    settings.jkRecalc = static_cast<std::uint8_t>(round % 2);
                    settings.zeroMode = static_cast<std::uint32_t>(round % 3);
                    ++round;
                    SCOPED_TRACE(::testing::Message()
                                 << size[0] << "x" << size[1] << " " << v.what << " algorithm "
                                 << algorithm << " mode " << mode << " dither "
                                 << settings.ditherPattern);
                    const Bytes expected = referenceEncode(picture, size[0], size[1], settings);
                    // The encoder must produce the same bytes as the reference both with and
                    // without the vector units.
                    for (const bool vectors : {true, false}) {
                        EXPECT_EQ(firstDifferingDot(encoderOutput(picture, size[0], size[1],
                                                                  settings, vectors),
                                                    expected, size[0]),
                                  "")
                            << (vectors ? "with" : "without") << " the vector units";
                    }
                }
            }
        }
    }
}

TEST(YjkEncoderReference, FullScreenPhotoEachAlgorithm) {
    const std::vector<RgbPixel> picture = photoLike(256, 212, 7);
    for (std::uint32_t algorithm = 0; algorithm <= 4; ++algorithm) {
        // Modes alternate between algorithms so that each algorithm gets one full-screen run, five
        // in all.
        const std::uint32_t mode = algorithm % 2 == 0 ? 3 : 4;
        SCOPED_TRACE(::testing::Message() << "algorithm " << algorithm << " mode " << mode);
        const ConversionSettings settings = settingsFor(mode, algorithm);
        const Bytes expected = referenceEncode(picture, 256, 212, settings);
        for (const bool vectors : {true, false}) {
            EXPECT_EQ(firstDifferingDot(encoderOutput(picture, 256, 212, settings, vectors),
                                        expected, 256),
                      "")
                << (vectors ? "with" : "without") << " the vector units";
        }
    }
}

} // namespace
} // namespace tarvelo
