#include "engine/NearestTile.h"

#include "engine/VectorUnits.h"

#include <algorithm>
#include <limits>

#if TARVELO_X86_VECTORS
#include <immintrin.h>
#endif

namespace tarvelo {

namespace {

// A scan takes a tile only when it comes strictly below this, so a dot farther from every tile
// keeps the first one.
constexpr std::int64_t ScanStart = std::numeric_limits<std::int32_t>::max();

struct Best {
    std::int64_t distance = std::numeric_limits<std::int64_t>::max();
    std::uint32_t position = 0;
};

std::int64_t square(std::int64_t value) {
    return value * value;
}

/// Two 16-bit values in one 32-bit lane, `low` in the low half.
std::int32_t pairOf(int low, int high) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) << 16 |
                                     (static_cast<std::uint32_t>(low) & 0xFFFFu));
}

#if TARVELO_X86_VECTORS
// Channels this far from zero keep each difference from a tile (0..255) within 16 bits: at most
// 32255 either way, so the sum of two squares fits a signed 32-bit lane and the sum of three an
// unsigned one. A carried error of the encoder's 16-bit rows rarely goes past it; such a dot is
// searched by green.
constexpr int VectorChannelLimit = 32000;

bool withinVectorLimit(int red, int green, int blue) {
    const auto within = [](int channel) {
        return channel >= -VectorChannelLimit && channel <= VectorChannelLimit;
    };
    return within(red) && within(green) && within(blue);
}

__attribute__((target("avx2"))) inline __m256i load(const void* values) {
    return _mm256_load_si256(static_cast<const __m256i*>(values));
}

/// Measures every tile: each lane keeps the smallest distance it has seen and the earliest
/// position with it (a later one replaces it only when strictly smaller); the answer is the
/// earliest position among the lanes holding the overall smallest. The differences are 16-bit,
/// red and green squared and added in one step, blue and a zero in the other; distances are
/// unsigned 32-bit, exact within the channel limit above.
template <typename Lanes>
__attribute__((target("avx2"))) std::size_t nearestOfAll(const std::vector<Lanes>& lanes, int red,
                                                         int green, int blue) {
    const __m256i dotRedGreen = _mm256_set1_epi32(pairOf(red, green));
    const __m256i dotBlue = _mm256_set1_epi32(pairOf(blue, 0));
    const __m256i eight = _mm256_set1_epi32(8);
    __m256i position = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i best = _mm256_set1_epi32(-1);
    __m256i bestPosition = _mm256_setzero_si256();
    for (const Lanes& group : lanes) {
        const __m256i redGreen = _mm256_sub_epi16(dotRedGreen, load(group.redGreen));
        const __m256i blueZero = _mm256_sub_epi16(dotBlue, load(group.blueZero));
        const __m256i distance =
            _mm256_or_si256(_mm256_add_epi32(_mm256_madd_epi16(redGreen, redGreen),
                                             _mm256_madd_epi16(blueZero, blueZero)),
                            load(group.barred));
        const __m256i smaller = _mm256_min_epu32(best, distance);
        // Lanes whose minimum stayed keep their position; the others found a strictly smaller
        // distance.
        bestPosition =
            _mm256_blendv_epi8(position, bestPosition, _mm256_cmpeq_epi32(smaller, best));
        best = smaller;
        position = _mm256_add_epi32(position, eight);
    }
    __m256i least = _mm256_min_epu32(best, _mm256_permute2x128_si256(best, best, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
    const auto smallest = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least));
    if (smallest >= static_cast<std::uint32_t>(ScanStart)) {
        return 0;
    }
    // Lanes without the smallest distance offer no position.
    __m256i candidates = _mm256_or_si256(
        bestPosition, _mm256_xor_si256(_mm256_cmpeq_epi32(best, least), _mm256_set1_epi32(-1)));
    candidates = _mm256_min_epu32(candidates, _mm256_permute2x128_si256(candidates, candidates, 1));
    candidates = _mm256_min_epu32(candidates, _mm256_shuffle_epi32(candidates, 0x4E));
    candidates = _mm256_min_epu32(candidates, _mm256_shuffle_epi32(candidates, 0xB1));
    return static_cast<std::uint32_t>(_mm256_cvtsi256_si32(candidates));
}

// Channels within these bounds are at most 2255 from any tile, so a distance stays below
// 3 x 2255^2 < 2^24 and, shifted above an 8-bit list position, still fits an unsigned lane; and
// every distance is far below the scan's starting value.
constexpr int KeyedChannelLow = -2000;
constexpr int KeyedChannelHigh = 2255;
constexpr std::size_t KeyedTileLimit = 256;

bool withinKeyedLimit(int red, int green, int blue) {
    const auto within = [](int channel) {
        return channel >= KeyedChannelLow && channel <= KeyedChannelHigh;
    };
    return within(red) && within(green) && within(blue);
}

/// The same for a dot within the bounds above, with less work a tile: each tile is measured as
/// one number, its distance times 256 plus its list position (places past the end of the list
/// the largest number), so that the smallest number is the nearest tile and the earliest among
/// equals without keeping positions apart.
template <typename Lanes>
__attribute__((target("avx2"))) std::size_t nearestKeyed(const std::vector<Lanes>& lanes, int red,
                                                         int green, int blue) {
    const __m256i dotRedGreen = _mm256_set1_epi32(pairOf(red, green));
    const __m256i dotBlue = _mm256_set1_epi32(pairOf(blue, 0));
    __m256i best = _mm256_set1_epi32(-1);
    for (const Lanes& group : lanes) {
        const __m256i redGreen = _mm256_sub_epi16(dotRedGreen, load(group.redGreen));
        const __m256i blueZero = _mm256_sub_epi16(dotBlue, load(group.blueZero));
        const __m256i distance = _mm256_add_epi32(_mm256_madd_epi16(redGreen, redGreen),
                                                  _mm256_madd_epi16(blueZero, blueZero));
        best = _mm256_min_epu32(
            best, _mm256_or_si256(_mm256_slli_epi32(distance, 8), load(group.positionOrBarred)));
    }
    __m256i least = _mm256_min_epu32(best, _mm256_permute2x128_si256(best, best, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
    return static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least)) & 0xFFu;
}
#endif

} // namespace

NearestTileSearch::NearestTileSearch(std::span<const HalfToneTile> tiles) {
    m_tiles.reserve(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const RgbPixel colour = tiles[i].mixedColour;
        m_tiles.push_back(
            {greenOf(colour), redOf(colour), blueOf(colour), static_cast<std::uint32_t>(i)});
    }
    std::sort(m_tiles.begin(), m_tiles.end(), [](const SortedTile& a, const SortedTile& b) {
        return a.green != b.green ? a.green < b.green : a.position < b.position;
    });
    if (!vectorUnits().avx2) {
        return;
    }
    m_lanes.resize((tiles.size() + 7) / 8);
    for (std::size_t i = 0; i < 8 * m_lanes.size(); ++i) {
        TileLanes& group = m_lanes[i / 8];
        const std::size_t lane = i % 8;
        const RgbPixel colour = i < tiles.size() ? tiles[i].mixedColour : 0;
        group.redGreen[lane] = pairOf(redOf(colour), greenOf(colour));
        group.blueZero[lane] = pairOf(blueOf(colour), 0);
        group.barred[lane] = i < tiles.size() ? 0 : -1;
        group.positionOrBarred[lane] = i < tiles.size() ? static_cast<std::int32_t>(i) : -1;
    }
}

std::size_t NearestTileSearch::nearest(int red, int green, int blue) const {
#if TARVELO_X86_VECTORS
    if (!m_lanes.empty() && m_tiles.size() <= KeyedTileLimit && withinKeyedLimit(red, green, blue)) {
        return nearestKeyed(m_lanes, red, green, blue);
    }
    if (!m_lanes.empty() && withinVectorLimit(red, green, blue)) {
        return nearestOfAll(m_lanes, red, green, blue);
    }
#endif
    return nearestByGreen(red, green, blue);
}

std::size_t NearestTileSearch::nearestByGreen(int red, int green, int blue) const {
    const auto start =
        std::lower_bound(m_tiles.begin(), m_tiles.end(), green,
                         [](const SortedTile& tile, int value) { return tile.green < value; });
    Best best;
    // Distances in 64 bits: carried errors run up to the 16-bit limits.
    const auto consider = [&](const SortedTile& tile) {
        const std::int64_t greenPart = square(std::int64_t{tile.green} - green);
        if (greenPart > best.distance) {
            return false; // every tile further along is farther still in green alone
        }
        const std::int64_t distance = greenPart + square(std::int64_t{tile.red} - red) +
                                      square(std::int64_t{tile.blue} - blue);
        if (distance < best.distance ||
            (distance == best.distance && tile.position < best.position)) {
            best = {distance, tile.position};
        }
        return true;
    };
    for (auto tile = start; tile != m_tiles.end() && consider(*tile); ++tile) {
    }
    for (auto tile = start; tile != m_tiles.begin() && consider(*(tile - 1)); --tile) {
    }
    return best.distance < ScanStart ? best.position : 0;
}

} // namespace tarvelo
