#include "engine/YjkLuminance.h"

#include "engine/VectorUnits.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if TARVELO_X86_VECTORS
#include <immintrin.h>
#endif

namespace tarvelo {
namespace {

int plainLuminance(CarriedDot dot) {
    // Y = B/2 + R/4 + G/8 in nested halvings, each truncating toward zero.
    return clampTo(0, 255, ((dot.green / 2 + dot.red) / 2 + dot.blue) / 2);
}

/// floor(numerator / 50) and ceil(numerator / 50), whatever the sign.
std::int64_t floorDiv50(std::int64_t numerator) {
    const std::int64_t quotient = numerator / 50;
    return quotient * 50 > numerator ? quotient - 1 : quotient;
}

std::int64_t ceilDiv50(std::int64_t numerator) {
    const std::int64_t quotient = numerator / 50;
    return quotient * 50 < numerator ? quotient + 1 : quotient;
}

/// The candidates 0..254 that can hold the nearest Y; every n outside them is strictly farther
/// than its neighbour towards them.
///
/// The differences red n + J - R' and green n + K - G' rise by exactly one per step of n, and
/// blue (50n - 20J - 10K) / 38 - B' never falls; each squared term falls while its difference is
/// negative and rises once it is positive. Below the first n at which some difference is
/// positive, a step down grows red's term and shrinks none; above the last n at which some
/// difference is negative, a step up grows red's term and shrinks none. Blue's quotient is cut
/// toward zero, yet it exceeds B' only where the exact quotient does and falls below B' only
/// where the exact quotient does, so the exact quotient's edges, rounded outwards, bound it.
struct SearchWindow {
    int first = 0;
    int last = 254;
};

SearchWindow errorCorrectionWindow(CarriedDot dot, int j, int k) {
    const std::int64_t redZero = std::int64_t{dot.red} - j;
    const std::int64_t greenZero = std::int64_t{dot.green} - k;
    // Blue is negative only while 50n < 38 B' + 20J + 10K and positive only once 50n exceeds it.
    const std::int64_t blueEdge = 38 * std::int64_t{dot.blue} + 20 * std::int64_t{j} + 10 * k;
    const std::int64_t firstPositive =
        std::min({redZero + 1, greenZero + 1, floorDiv50(blueEdge) + 1});
    const std::int64_t lastNegative =
        std::max({redZero - 1, greenZero - 1, ceilDiv50(blueEdge) - 1});
    return {static_cast<int>(std::clamp<std::int64_t>(firstPositive - 1, 0, 254)),
            static_cast<int>(std::clamp<std::int64_t>(lastNegative + 1, 0, 254))};
}

// The search starts from this distance (3 x 255^2): a candidate must come strictly below it.
constexpr std::int64_t SearchStart = 195075;

int scanWindow(CarriedDot dot, int j, int k, SearchWindow window) {
    std::int64_t bestDistance = SearchStart;
    int best = 0;
    for (int n = window.first; n <= window.last; ++n) {
        const std::int64_t red = n + j - dot.red;
        const std::int64_t green = n + k - dot.green;
        const std::int64_t blue = (50 * n - 20 * j - 10 * k) / 38 - dot.blue;
        const std::int64_t distance = red * red + green * green + blue * blue;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = n;
        }
    }
    return best;
}

#if TARVELO_X86_VECTORS
// Channels this far from zero keep every difference of the vector scan within +-37837, whose
// three squares add up below 2^32; the carried errors of the encoder's 16-bit rows stay inside.
constexpr int VectorChannelLimit = 37000;

/// The same scan, eight candidates at a time in 32-bit lanes. Distances are unsigned 32-bit
/// (exact within the channel limit above). Blue's quotient: the numerator (|50n - 20J - 10K| <=
/// 20380) is exact in single precision, and the correctly rounded quotient of it by 38 lies
/// within 0.00004 of the exact one, which is an integer or at least 1/38 away from every
/// integer; truncating it therefore gives the integer division's result. Each group of eight
/// gives its smallest distance and the first candidate with it; a later group replaces the best
/// only when strictly smaller, so ties keep the smaller n as the scan does.
__attribute__((target("avx2"))) int scanWindowAvx2(CarriedDot dot, int j, int k,
                                                   SearchWindow window) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i redOffset = _mm256_set1_epi32(j - dot.red);
    const __m256i greenOffset = _mm256_set1_epi32(k - dot.green);
    const __m256i blueOffset = _mm256_set1_epi32(-20 * j - 10 * k);
    const __m256i fifty = _mm256_set1_epi32(50);
    const __m256i blue = _mm256_set1_epi32(dot.blue);
    const __m256i last = _mm256_set1_epi32(window.last);
    const __m256 divisor = _mm256_set1_ps(38.0f);
    auto bestDistance = static_cast<std::uint32_t>(SearchStart);
    int best = 0;
    for (int first = window.first; first <= window.last; first += 8) {
        const __m256i n = _mm256_add_epi32(_mm256_set1_epi32(first), steps);
        const __m256i red = _mm256_add_epi32(n, redOffset);
        const __m256i green = _mm256_add_epi32(n, greenOffset);
        const __m256i numerator = _mm256_add_epi32(_mm256_mullo_epi32(n, fifty), blueOffset);
        const __m256i quotient =
            _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(numerator), divisor));
        const __m256i blueDifference = _mm256_sub_epi32(quotient, blue);
        const __m256i squares = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(red, red), _mm256_mullo_epi32(green, green)),
            _mm256_mullo_epi32(blueDifference, blueDifference));
        // Candidates past the window take the largest distance.
        const __m256i distance = _mm256_or_si256(squares, _mm256_cmpgt_epi32(n, last));
        __m256i least =
            _mm256_min_epu32(distance, _mm256_permute2x128_si256(distance, distance, 1));
        least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
        least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
        const auto smallest = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least));
        if (smallest < bestDistance) {
            const auto equal = static_cast<unsigned>(
                _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(distance, least))));
            bestDistance = smallest;
            best = first + std::countr_zero(equal);
        }
    }
    return best;
}

bool withinVectorLimit(CarriedDot dot) {
    const auto within = [](int channel) {
        return channel > -VectorChannelLimit && channel < VectorChannelLimit;
    };
    return within(dot.red) && within(dot.green) && within(dot.blue);
}
#endif

// The Y whose rebuilt colour is nearest the source, searched in the window that holds it.
// Blue is rebuilt as (50n - 20J - 10K) / 38, not the decoder's (5n - 2J - K) / 4; the candidates
// run from 0 to 254 and the search starts from the distance 195075 (3 x 255^2), so a dot whose
// every candidate is farther than that keeps Y = 0; ties keep the smaller n. Scanning the window
// in the same order with the same strict comparison gives the same n as scanning every
// candidate. Sums in 64 bits: a carried error can push a channel far enough out of range to
// overflow 32-bit squares.
int errorCorrectionLuminance(CarriedDot dot, int j, int k) {
    return scanWindow(dot, j, k, errorCorrectionWindow(dot, j, k));
}

#if TARVELO_X86_VECTORS
int errorCorrectionLuminanceAvx2(CarriedDot dot, int j, int k) {
    const SearchWindow window = errorCorrectionWindow(dot, j, k);
    return withinVectorLimit(dot) ? scanWindowAvx2(dot, j, k, window)
                                  : scanWindow(dot, j, k, window);
}
#endif

int powerfulLuminance(CarriedDot dot, int j, int k) {
    // A dot decodes as R = Y + J, G = Y + K, B = (5Y - 2J - K) / 4; this is the Y at which
    // 4G + 2R + B of the decoded dot equals that of the source.
    return (4 * (4 * dot.green + 2 * dot.red + dot.blue) - 6 * j - 15 * k) / 29;
}

int ntscLuminance(CarriedDot dot) {
    return (30 * dot.red + 59 * dot.green + 11 * dot.blue) / 100;
}

int ntscModifiedLuminance(CarriedDot dot) {
    // 27:28:50 over 115 is this algorithm's weighting; the 40:49:6 of its display name is not
    // what it computes. The name stays, as settings files and scripts choose it by number.
    return (27 * dot.red + 28 * dot.green + 50 * dot.blue) / 115;
}

} // namespace

LuminanceFunction luminanceFunction(NaturalImageAlgorithm algorithm) {
    switch (algorithm) {
    case NaturalImageAlgorithm::None:
        return [](CarriedDot dot, int, int) { return plainLuminance(dot); };
    case NaturalImageAlgorithm::ErrorCorrection:
#if TARVELO_X86_VECTORS
        if (vectorUnits().avx2) {
            return errorCorrectionLuminanceAvx2;
        }
#endif
        return errorCorrectionLuminance;
    case NaturalImageAlgorithm::Powerful:
        return powerfulLuminance;
    case NaturalImageAlgorithm::Ntsc:
        return [](CarriedDot dot, int, int) { return ntscLuminance(dot); };
    case NaturalImageAlgorithm::NtscModified:
        return [](CarriedDot dot, int, int) { return ntscModifiedLuminance(dot); };
    }
    return [](CarriedDot, int, int) { return 0; };
}

int yjkLuminance(NaturalImageAlgorithm algorithm, CarriedDot dot, int j, int k) {
    return luminanceFunction(algorithm)(dot, j, k);
}

} // namespace tarvelo
