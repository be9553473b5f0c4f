#include "engine/YjkLuminance.h"

#include "support/VectorUnitsAllowed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace tarvelo {
namespace {

using Algorithm = NaturalImageAlgorithm;

struct LuminanceCase {
    const char* what;
    Algorithm algorithm;
    CarriedDot dot;
    int j;
    int k;
    int expected;
};

// Every expected value worked out by hand from the formulas; the arithmetic is in the comment.
const LuminanceCase luminanceCases[] = {
    // ((150/2 + 100)/2 + 50)/2 = (87 + 50)/2 = 68
    {"plain", Algorithm::None, {100, 150, 50}, 10, 20, 68},
    // (4 x (600 + 200 + 50) - 60 - 300) / 29 = 3040 / 29 = 104.8
    {"powerful", Algorithm::Powerful, {100, 150, 50}, 10, 20, 104},
    // (3000 + 8850 + 550) / 100 = 124
    {"ntsc", Algorithm::Ntsc, {100, 150, 50}, 10, 20, 124},
    // (2700 + 4200 + 2500) / 115 = 81.7; the label's 40:49:6 over 95 would give 122
    {"ntsc modified uses 27:28:50 over 115", Algorithm::NtscModified, {100, 150, 50}, 10, 20, 81},
    // n = 80: (-10)^2 + (-50)^2 + (3600/38 = 94, 94 - 50)^2 = 4536, below 77..79 and 81..
    // (n = 79 gives 4571, n = 78 4612, n = 77 4578: the distance is not unimodal)
    {"error correction", Algorithm::ErrorCorrection, {100, 150, 50}, 10, 20, 80},
    // White with J = K = 31: n = 219 gives 25 + 25 + (10020/38 = 263, 8)^2 = 114;
    // n = 220 gives 16 + 16 + 100 = 132, n = 218 gives 36 + 36 + 49 = 121.
    {"error correction on white", Algorithm::ErrorCorrection, {255, 255, 255}, 31, 31, 219},
    // Ties keep the smaller n: n = 3 gives 9 + 0 + (3 - 6)^2 = 18, n = 4 gives 16 + 1 + 1 = 18.
    {"error correction tie", Algorithm::ErrorCorrection, {0, 3, 6}, 0, 0, 3},
    // The best Y would be about 400; the search ends at 254 (distance 42632 + 66^2).
    {"error correction stops at 254", Algorithm::ErrorCorrection, {400, 400, 400}, 0, 0, 254},
    // Every candidate is at least 2 x 346^2 + 266^2 = 310188 away, above the starting
    // 195075: Y stays 0 rather than taking the nearest 254.
    {"error correction finds nothing", Algorithm::ErrorCorrection, {600, 600, 600}, 0, 0, 0},
    // Runaway carried errors: 32-bit squares would overflow; Y = 0 is the nearest.
    {"error correction far below", Algorithm::ErrorCorrection, {-33000, -33000, -33000}, 0, 0, 0},
    // ((600/2 + 600)/2 + 600)/2 = 525, clamped by the algorithm itself.
    {"plain clamps high", Algorithm::None, {600, 600, 600}, 0, 0, 255},
    {"plain clamps low", Algorithm::None, {-40, -40, -40}, 0, 0, 0},
    // Truncation toward zero, not flooring: -30/100, -27/115 and -6/29 all give 0.
    {"ntsc truncates", Algorithm::Ntsc, {-1, 0, 0}, 0, 0, 0},
    {"ntsc modified truncates", Algorithm::NtscModified, {-1, 0, 0}, 0, 0, 0},
    {"powerful truncates", Algorithm::Powerful, {0, 0, 0}, 1, 0, 0},
    // The others leave their result unclamped: (30 + 59 + 11) x 400 / 100 = 400, -50 x 30 / 100.
    {"ntsc unclamped high", Algorithm::Ntsc, {400, 400, 400}, 0, 0, 400},
    {"ntsc unclamped low", Algorithm::Ntsc, {-50, 0, 0}, 0, 0, -15},
};

TEST(YjkLuminance, EachAlgorithmWithItsQuirks) {
    for (const LuminanceCase& c : luminanceCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(yjkLuminance(c.algorithm, c.dot, c.j, c.k), c.expected);
    }
}

TEST(YjkLuminance, ErrorCorrectionNeverReaches255) {
    // Even the brightest source with every J and K a group can have stays at 254 or below.
    for (int j = -256; j <= 255; j += 17) {
        for (int k = -256; k <= 255; k += 17) {
            const int y = yjkLuminance(Algorithm::ErrorCorrection, {255, 255, 255}, j, k);
            ASSERT_GE(y, 0);
            ASSERT_LE(y, 254) << "J " << j << " K " << k;
        }
    }
}

// The search as first written: every candidate 0..254, strictly smaller distances only.
int plainErrorCorrection(CarriedDot dot, int j, int k) {
    std::int64_t best = 195075;
    int chosen = 0;
    for (std::int64_t n = 0; n <= 254; ++n) {
        const std::int64_t red = n + j - dot.red;
        const std::int64_t green = n + k - dot.green;
        const std::int64_t blue = (50 * n - 20 * j - 10 * k) / 38 - dot.blue;
        const std::int64_t d = red * red + green * green + blue * blue;
        if (d < best) {
            best = d;
            chosen = static_cast<int>(n);
        }
    }
    return chosen;
}

// How many random dots the comparison below tries; TARVELO_LUMINANCE_SAMPLES asks for more
// (hundreds of millions take minutes, which is why the suite runs a smaller sample).
std::uint64_t luminanceSamples() {
    const char* wanted = std::getenv("TARVELO_LUMINANCE_SAMPLES");
    return wanted != nullptr ? std::strtoull(wanted, nullptr, 10) : 1'500'000;
}

// The random sequence; TARVELO_LUMINANCE_SEED picks another, so that a long run can be split
// into pieces that each try different dots.
std::uint64_t luminanceSeed() {
    const char* wanted = std::getenv("TARVELO_LUMINANCE_SEED");
    return wanted != nullptr ? std::strtoull(wanted, nullptr, 10) : 20240615;
}

TEST(YjkLuminance, ErrorCorrectionSearchMatchesTheFullScan) {
    // Channels as the encoder sees them: plain colours, colours with a moderate carried error,
    // and errors up to the 16-bit limits of the error rows (where no candidate may be below
    // the starting distance). J and K cover their whole clamped range.
    std::mt19937_64 random(luminanceSeed());
    const auto channel = [&random](std::uint64_t kind) {
        switch (kind) {
        case 0:
            return static_cast<int>(random() % 256);
        case 1:
            return static_cast<int>(random() % 1024) - 384;
        default:
            return static_cast<int>(random() % 66000) - 33000;
        }
    };
    const std::uint64_t samples = luminanceSamples();
    for (std::uint64_t i = 0; i < samples; ++i) {
        const std::uint64_t kind = i % 7 < 4 ? 0 : (i % 7 < 6 ? 1 : 2);
        const CarriedDot dot{channel(kind), channel(kind), channel(kind)};
        const int j = static_cast<int>(random() % 512) - 256;
        const int k = static_cast<int>(random() % 512) - 256;
        const int expected = plainErrorCorrection(dot, j, k);
        // The search with the vector units where the processor has them, then without.
        for (const bool vectors : {true, false}) {
            allowVectorUnits(vectors);
            const int actual = yjkLuminance(Algorithm::ErrorCorrection, dot, j, k);
            if (actual != expected) {
                allowVectorUnits(true);
                FAIL() << "dot " << dot.red << ", " << dot.green << ", " << dot.blue << " J " << j
                       << " K " << k << (vectors ? " (vector units)" : "") << ": " << actual
                       << " instead of " << expected;
            }
        }
    }
    allowVectorUnits(true);
}

TEST(YjkLuminance, ErrorCorrectionSearchMatchesOnEveryGreyAndDifference) {
    // Greys and pure colours with every J and K on a fine grid: the ties and the blue
    // truncation near zero that random values rarely hit; with and without the vector units.
    for (int v = -8; v <= 263; v += 3) {
        for (int j = -256; j <= 255; j += 9) {
            for (int k = -256; k <= 255; k += 11) {
                for (const CarriedDot dot :
                     {CarriedDot{v, v, v}, CarriedDot{v, 0, 255 - v}, CarriedDot{255 - v, v, 0}}) {
                    const int expected = plainErrorCorrection(dot, j, k);
                    for (const bool vectors : {true, false}) {
                        const testing::VectorUnitsAllowed use(vectors);
                        ASSERT_EQ(yjkLuminance(Algorithm::ErrorCorrection, dot, j, k), expected)
                            << "dot " << dot.red << ", " << dot.green << ", " << dot.blue << " J "
                            << j << " K " << k << (vectors ? " (vector units)" : "");
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace tarvelo
