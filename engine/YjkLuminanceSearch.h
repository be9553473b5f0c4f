#pragma once

// The luminance search of the error-correction algorithm, inline so that the encoder's first
// pass can build it into its own loop; `yjkLuminance` gives the same search one dot at a time.

#include "engine/VectorUnits.h"
#include "engine/YjkLuminance.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if TARVELO_X86_VECTORS
#include <immintrin.h>
#endif

namespace tarvelo::yjksearch {

/// floor(numerator / 50) and ceil(numerator / 50), whatever the sign.
inline std::int64_t floorDiv50(std::int64_t numerator) {
    const std::int64_t quotient = numerator / 50;
    return quotient * 50 > numerator ? quotient - 1 : quotient;
}

inline std::int64_t ceilDiv50(std::int64_t numerator) {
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

inline SearchWindow errorCorrectionWindow(CarriedDot dot, int j, int k) {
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

inline int scanWindow(CarriedDot dot, int j, int k, SearchWindow window) {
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

/// What the vector scan needs of a dot, spread across the lanes once.
struct VectorScan {
    __m256i redOffset;
    __m256i greenOffset;
    __m256i blueOffset;
    __m256i blue;
    __m256i last;
};

/// The distances of the eight candidates from `first` on, in 32-bit lanes. Distances are
/// unsigned 32-bit (exact within the channel limit above). Blue's quotient by 38 is taken by a
/// multiplication that gives the integer division's result for every numerator 50n - 20J - 10K
/// can be here (n up to 269 in the lanes past the window). Candidates past the window take the
/// largest distance.
__attribute__((target("avx2"), always_inline)) inline __m256i
candidateDistances(const VectorScan& scan, int first) {
    const __m256i n = _mm256_add_epi32(_mm256_set1_epi32(first),
                                       _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i red = _mm256_add_epi32(n, scan.redOffset);
    const __m256i green = _mm256_add_epi32(n, scan.greenOffset);
    const __m256i numerator =
        _mm256_add_epi32(_mm256_mullo_epi32(n, _mm256_set1_epi32(50)), scan.blueOffset);
    // |numerator| x 55189 / 2^21 is |numerator| / 38 rounded down: 55189 x 38 exceeds 2^21 by
    // 30, so the product runs ahead of the exact quotient by |numerator| x 30 / (38 x 2^21),
    // which stays below 1/38 while |numerator| < 2^21 / 30 (69905; here at most 21130), and a
    // quotient by 38 is never within 1/38 below the next integer. The sign goes back after.
    const __m256i magnitude = _mm256_abs_epi32(numerator);
    const __m256i quotient = _mm256_sign_epi32(
        _mm256_srli_epi32(_mm256_mullo_epi32(magnitude, _mm256_set1_epi32(55189)), 21),
        numerator);
    const __m256i blueDifference = _mm256_sub_epi32(quotient, scan.blue);
    const __m256i squares = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(red, red), _mm256_mullo_epi32(green, green)),
        _mm256_mullo_epi32(blueDifference, blueDifference));
    return _mm256_or_si256(squares, _mm256_cmpgt_epi32(n, scan.last));
}

/// The smallest of the eight lanes, in every lane.
__attribute__((target("avx2"), always_inline)) inline __m256i leastOf(__m256i distances) {
    __m256i least =
        _mm256_min_epu32(distances, _mm256_permute2x128_si256(distances, distances, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
    return _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
}

/// A bit for each lane that holds `least`.
__attribute__((target("avx2"), always_inline)) inline unsigned lanesHolding(__m256i distances,
                                                                             __m256i least) {
    return static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(distances, least))));
}

/// The same scan, eight candidates at a time. A window of up to sixteen candidates (nearly
/// every dot of a photograph) is done in one step without a branch: the smallest distance of
/// both groups, then the first candidate that has it. A longer window goes group by group, a
/// later group replacing the best only when strictly smaller. Either way ties keep the smaller n
/// and nothing below the starting distance leaves Y = 0, as the scan does.
__attribute__((target("avx2"), always_inline)) inline int
scanWindowAvx2(CarriedDot dot, int j, int k, SearchWindow window) {
    const VectorScan scan{_mm256_set1_epi32(j - dot.red), _mm256_set1_epi32(k - dot.green),
                          _mm256_set1_epi32(-20 * j - 10 * k), _mm256_set1_epi32(dot.blue),
                          _mm256_set1_epi32(window.last)};
    if (window.last - window.first < 16) {
        const __m256i low = candidateDistances(scan, window.first);
        const __m256i high = candidateDistances(scan, window.first + 8);
        const __m256i least = leastOf(_mm256_min_epu32(low, high));
        const auto smallest = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least));
        const unsigned holding = lanesHolding(low, least) | (lanesHolding(high, least) << 8);
        return smallest < static_cast<std::uint32_t>(SearchStart)
                   ? window.first + std::countr_zero(holding)
                   : 0;
    }
    auto bestDistance = static_cast<std::uint32_t>(SearchStart);
    int best = 0;
    for (int first = window.first; first <= window.last; first += 8) {
        const __m256i distances = candidateDistances(scan, first);
        const __m256i least = leastOf(distances);
        const auto smallest = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least));
        if (smallest < bestDistance) {
            bestDistance = smallest;
            best = first + std::countr_zero(lanesHolding(distances, least));
        }
    }
    return best;
}

inline bool withinVectorLimit(CarriedDot dot) {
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
inline int errorCorrectionLuminance(int red, int green, int blue, int j, int k) {
    const CarriedDot dot{red, green, blue};
    return scanWindow(dot, j, k, errorCorrectionWindow(dot, j, k));
}

#if TARVELO_X86_VECTORS
/// The window of `errorCorrectionWindow` in 32-bit arithmetic, for a dot within the vector
/// limit: the blue edge then stays within +-1,414,000, and the bias of 50 x 65536 makes every
/// floor division one of a positive number.
inline SearchWindow narrowErrorCorrectionWindow(CarriedDot dot, int j, int k) {
    constexpr int Bias = 65536;
    const int redZero = dot.red - j;
    const int greenZero = dot.green - k;
    const int blueEdge = 38 * dot.blue + 20 * j + 10 * k;
    const auto floorDiv50 = [](int numerator) {
        return static_cast<int>(static_cast<unsigned>(numerator + 50 * Bias) / 50u) - Bias;
    };
    return {std::clamp(std::min({redZero, greenZero, floorDiv50(blueEdge)}), 0, 254),
            std::clamp(std::max({redZero, greenZero, floorDiv50(blueEdge + 49)}), 0, 254)};
}

__attribute__((target("avx2"), always_inline)) inline int
errorCorrectionLuminanceAvx2(int red, int green, int blue, int j, int k) {
    const CarriedDot dot{red, green, blue};
    return withinVectorLimit(dot)
               ? scanWindowAvx2(dot, j, k, narrowErrorCorrectionWindow(dot, j, k))
               : scanWindow(dot, j, k, errorCorrectionWindow(dot, j, k));
}
#endif

} // namespace tarvelo::yjksearch
