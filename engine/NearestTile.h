#pragma once

#include "engine/HalfToneTiles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvelo {

/// The nearest mixed colour of a tile list. With AVX2 every tile is measured, eight at a time
/// (for a dot not far out of range, as one number holding its distance above its position);
/// otherwise the tiles are kept ordered by green, the search starts at the dot's green and walks
/// outwards, and each direction stops once the green difference alone is farther than the best
/// distance found. Either way the answer is exactly that of scanning the list in order with a
/// strictly smaller squared distance winning: the nearest tile, the earliest one on a tie.
class NearestTileSearch {
public:
    /// `tiles` must stay as it is while the search is used.
    explicit NearestTileSearch(std::span<const HalfToneTile> tiles);

    /// The position in the list of the tile nearest to (red, green, blue), channels that a
    /// carried error may have taken far outside 0..255. A dot farther than 2^31 - 1 from every
    /// tile gets the first tile, as a scan starting from that distance leaves it. An empty list
    /// gives 0.
    std::size_t nearest(int red, int green, int blue) const;

private:
    std::size_t nearestByGreen(int red, int green, int blue) const;

    struct SortedTile {
        int green = 0;
        int red = 0;
        int blue = 0;
        std::uint32_t position = 0;
    };
    std::vector<SortedTile> m_tiles;

    /// The tiles in list order in groups of eight, a 32-bit lane each: red and green as two
    /// 16-bit values (red in the low half), blue and a zero likewise; places past the end of the
    /// list have every bit of `barred` set, and of `positionOrBarred`, which otherwise holds the
    /// tile's position in the list.
    struct TileLanes {
        alignas(32) std::int32_t redGreen[8];
        alignas(32) std::int32_t blueZero[8];
        alignas(32) std::int32_t barred[8];
        alignas(32) std::int32_t positionOrBarred[8];
    };
    std::vector<TileLanes> m_lanes; // empty when the vector units are not used
};

} // namespace tarvelo
