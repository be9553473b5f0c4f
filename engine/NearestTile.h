#pragma once

#include "engine/HalfToneTiles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvelo {

/// The nearest mixed colour of a tile list, found without measuring every tile: the tiles are
/// kept ordered by green, the search starts at the dot's green and walks outwards, and each
/// direction stops once the green difference alone is farther than the best distance found.
/// The answer is exactly that of scanning the list in order with a strictly smaller squared
/// distance winning: the nearest tile, the earliest one on a tie.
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
    struct SortedTile {
        int green = 0;
        int red = 0;
        int blue = 0;
        std::uint32_t position = 0;
    };
    std::vector<SortedTile> m_tiles;
};

} // namespace tarvelo
