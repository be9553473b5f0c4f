#include "engine/NearestTile.h"

#include "support/VectorUnitsAllowed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tarvelo {
namespace {

// The scan the encoder has always made: the list in order, a strictly smaller squared distance
// wins, starting from 2^31 - 1 and stopping at an exact match.
std::size_t plainNearest(const std::vector<HalfToneTile>& tiles, int red, int green, int blue) {
    std::int64_t best = std::numeric_limits<std::int32_t>::max();
    std::size_t found = 0;
    for (std::size_t i = 0; i < tiles.size() && best != 0; ++i) {
        const std::int64_t r = redOf(tiles[i].mixedColour) - std::int64_t{red};
        const std::int64_t g = greenOf(tiles[i].mixedColour) - std::int64_t{green};
        const std::int64_t b = blueOf(tiles[i].mixedColour) - std::int64_t{blue};
        const std::int64_t distance = r * r + g * g + b * b;
        if (distance < best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

/// The tile list of a random palette with random entry modes, as the pipeline builds it.
std::vector<HalfToneTile> randomTiles(std::mt19937& random) {
    std::array<PaletteEntry, 16> palette{};
    std::array<std::uint8_t, 16> modes{};
    // Few levels make many equal colours and so many ties.
    const int levels = random() % 2 == 0 ? 8 : 3;
    for (std::size_t k = 0; k < 16; ++k) {
        palette[k] = {static_cast<std::int32_t>(random() % levels),
                      static_cast<std::int32_t>(random() % levels),
                      static_cast<std::int32_t>(random() % levels)};
        modes[k] = static_cast<std::uint8_t>(random() % 4 == 0 ? EntryNotUsed : EntryAutomatic);
    }
    HalfToneTileList list{};
    const int count = buildHalfToneTiles(palette, modes, random() % 2 == 0, list);
    return {list.begin(), list.begin() + count};
}

TEST(NearestTileSearch, MatchesTheScanInListOrder) {
    // Dot values as the encoder meets them: in range, with moderate carried errors, and with
    // errors at the 16-bit limits where every tile is beyond the scan's starting distance.
    std::mt19937 random(31337);
    const auto channel = [&random](int kind) {
        switch (kind) {
        case 0:
            return static_cast<int>(random() % 256);
        case 1:
            return static_cast<int>(random() % 700) - 220;
        default:
            return static_cast<int>(random() % 65536) - 32768;
        }
    };
    for (int list = 0; list < 300; ++list) {
        const std::vector<HalfToneTile> tiles = randomTiles(random);
        // The search over every tile with the vector units, and the search by green without.
        const NearestTileSearch search(tiles);
        const NearestTileSearch byGreen = [&tiles] {
            const testing::VectorUnitsAllowed use(false);
            return NearestTileSearch(tiles);
        }();
        // Random dots, then channels at the edges of the vector searches' limits: distance and
        // position in one 32-bit number, and the 16-bit differences.
        const int edges[] = {-32768, -32001, -32000, -2001, -2000, 0, 255, 2255, 2256, 32767};
        constexpr int Edges = 10;
        for (int dot = 0; dot < 2000 + Edges * Edges * Edges; ++dot) {
            const int kind = dot % 10 < 6 ? 0 : (dot % 10 < 9 ? 1 : 2);
            const bool edge = dot >= 2000;
            const int red = edge ? edges[(dot - 2000) / (Edges * Edges)] : channel(kind);
            const int green = edge ? edges[(dot - 2000) / Edges % Edges] : channel(kind);
            const int blue = edge ? edges[(dot - 2000) % Edges] : channel(kind);
            const std::size_t expected = plainNearest(tiles, red, green, blue);
            ASSERT_EQ(search.nearest(red, green, blue), expected)
                << "list " << list << " of " << tiles.size() << " tiles, dot " << red << ", "
                << green << ", " << blue;
            ASSERT_EQ(byGreen.nearest(red, green, blue), expected)
                << "search by green, list " << list << ", dot " << red << ", " << green << ", "
                << blue;
        }
    }
}

TEST(NearestTileSearch, EqualColoursGoToTheEarliestTile) {
    const RgbPixel grey = makeRgbPixel(72, 72, 72);
    const std::vector<HalfToneTile> tiles = {
        {makeRgbPixel(0, 200, 0), 1, 1}, {grey, 2, 2}, {makeRgbPixel(0, 0, 0), 3, 3}, {grey, 4, 4}};
    const NearestTileSearch search(tiles);
    EXPECT_EQ(search.nearest(72, 72, 72), 1u);
    EXPECT_EQ(search.nearest(70, 74, 72), 1u);
    EXPECT_EQ(search.nearest(-40000, -40000, -40000), 0u); // beyond 2^31 - 1 from every tile
    EXPECT_EQ(NearestTileSearch({}).nearest(1, 2, 3), 0u);
}

} // namespace
} // namespace tarvelo
