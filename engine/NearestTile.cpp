#include "engine/NearestTile.h"

#include <algorithm>
#include <limits>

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
}

std::size_t NearestTileSearch::nearest(int red, int green, int blue) const {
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
