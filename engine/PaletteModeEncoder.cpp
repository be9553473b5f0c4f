#include "engine/PaletteModeEncoder.h"

#include "engine/ColourLevels.h"
#include "engine/DiffusionScale.h"
#include "engine/DitherPatterns.h"
#include "engine/NearestTile.h"
#include "engine/VectorUnits.h"
#include "engine/ZeroColour.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#if TARVELO_X86_VECTORS
#include <immintrin.h>
#endif

namespace tarvelo {

namespace {

struct Channels {
    int red = 0;
    int green = 0;
    int blue = 0;
};

constexpr int clampTo(int low, int high, int value) {
    return std::clamp(value, low, high);
}

// Distances are taken in 64 bits: with a palette that cannot follow the picture the carried error
// runs up to the 16-bit limits, and three squares of that overflow 32 bits.
constexpr std::int64_t squaredDistance(const Channels& c, RgbPixel colour) {
    const std::int64_t red = redOf(colour) - c.red;
    const std::int64_t green = greenOf(colour) - c.green;
    const std::int64_t blue = blueOf(colour) - c.blue;
    return red * red + green * green + blue * blue;
}

// A candidate must come strictly below this to be taken; on equal distances the earlier one wins.
constexpr std::int64_t StartingBest = std::numeric_limits<std::int32_t>::max();

enum class Choice { NearestEntry, NearestTile, Screen8Direct, Screen8HalfLevel };

struct Chosen {
    int value = 0;       // the stored dot value V
    RgbPixel colour = 0; // Q, the colour the error is measured against
};

struct EncoderSetup {
    Choice choice = Choice::NearestEntry;
    bool sixteenColours = true;
    std::int32_t diffusionScale = 0; // K: the carried share of the error in 1/1024 steps
    std::int64_t cutOff = 0;
    const DitherMatrix* matrix = nullptr;
    std::uint32_t combine = 0;
    bool skipZero = false;
    bool zeroRule = false;
    RgbPixel zeroKey = 0;
    std::array<int, 16> entries{}; // the entries a dot may take, in ascending order
    int entryCount = 0;
    bool vectorSearch = false; // the nearest entry searched with AVX2 (the same entry comes out)
};

EncoderSetup setUp(const ConversionSettings& settings, std::span<const HalfToneTile> tiles) {
    EncoderSetup setup;
    setup.sixteenColours = settings.hasPaletteRegisters();
    const bool mesh = settings.meshTile != 0;
    if (setup.sixteenColours) {
        // Without a tile list there is nothing to search, so single entries are used instead.
        setup.choice = mesh && !tiles.empty() ? Choice::NearestTile : Choice::NearestEntry;
    } else {
        setup.choice = mesh ? Choice::Screen8HalfLevel : Choice::Screen8Direct;
    }
    setup.diffusionScale = diffusionScaleOf(settings);
    setup.cutOff = settings.cutOffError;
    setup.matrix = ditherMatrixFor(settings.ditherPattern);
    setup.combine = settings.ditherCombine & 3u; // as a load keeps it
    setup.skipZero = settings.skipColorZero != 0;
    setup.zeroRule = settings.zeroMode != 0;
    setup.zeroKey = zeroKeyOf(settings);
    for (int k = setup.skipZero ? 1 : 0; k < 16; ++k) {
        if (settings.paletteEntryMode[static_cast<std::size_t>(k)] != EntryNotUsed) {
            setup.entries[static_cast<std::size_t>(setup.entryCount++)] = k;
        }
    }
    setup.vectorSearch = vectorUnits().avx2 && setup.choice == Choice::NearestEntry;
    return setup;
}

// The offset of a matrix element v is 2v - 16; indices wrap at 8 after any shift is added.
Channels ditherOffsets(const DitherMatrix& m, std::uint32_t combine, int x, int y) {
    const auto at = [&m](int row, int column) {
        return 2 * m[static_cast<std::size_t>(row & 7)][static_cast<std::size_t>(column & 7)] - 16;
    };
    switch (combine) {
    case 0: // "rotate": red the transpose, green the matrix, blue a quarter turn
        return {at(x, y), at(y, x), at(7 - (x & 7), y)};
    case 1: // all three in phase
        return {at(y, x), at(y, x), at(y, x)};
    case 2: // shifted along the line
        return {at(y, x), at(y, x + 1), at(y, x + 2)};
    default: // 3: shifted down the columns
        return {at(y, x), at(y + 1, x), at(y + 2, x)};
    }
}

/// The sixteen palette colours channel by channel, for the vector search; an entry a dot may
/// not take has every bit of `barred` set.
struct PaletteLanes {
    alignas(32) std::array<std::int32_t, 16> red{};
    alignas(32) std::array<std::int32_t, 16> green{};
    alignas(32) std::array<std::int32_t, 16> blue{};
    alignas(32) std::array<std::int32_t, 16> barred{};
};

PaletteLanes paletteLanes(const EncoderSetup& setup, std::span<const RgbPixel> colours) {
    PaletteLanes lanes;
    lanes.barred.fill(-1);
    for (std::size_t k = 0; k < 16 && k < colours.size(); ++k) {
        lanes.red[k] = redOf(colours[k]);
        lanes.green[k] = greenOf(colours[k]);
        lanes.blue[k] = blueOf(colours[k]);
    }
    for (int i = 0; i < setup.entryCount; ++i) {
        lanes.barred[static_cast<std::size_t>(setup.entries[static_cast<std::size_t>(i)])] = 0;
    }
    return lanes;
}

#if TARVELO_X86_VECTORS
/// The nearest entry by the same rule as the scan below: all sixteen distances at once, the
/// smallest taken, the lowest entry among equals. A channel after dither and carried error lies
/// within -32784..33036, so each difference squares below 2^31 and three squares add up below
/// 2^32: unsigned 32-bit lanes hold every distance exactly. Returns -1 when no distance comes
/// below the scan's starting value (the scan then keeps its first entry).
__attribute__((target("avx2"))) __m256i laneAt(const std::int32_t* lanes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

/// The distances of entries `first` .. `first` + 7, barred entries at the largest value.
__attribute__((target("avx2"))) __m256i distancesFrom(const PaletteLanes& lanes, std::size_t first,
                                                      const Channels& c) {
    const __m256i red = _mm256_sub_epi32(laneAt(&lanes.red[first]), _mm256_set1_epi32(c.red));
    const __m256i green = _mm256_sub_epi32(laneAt(&lanes.green[first]), _mm256_set1_epi32(c.green));
    const __m256i blue = _mm256_sub_epi32(laneAt(&lanes.blue[first]), _mm256_set1_epi32(c.blue));
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(red, red), _mm256_mullo_epi32(green, green)),
        _mm256_mullo_epi32(blue, blue));
    return _mm256_or_si256(sum, laneAt(&lanes.barred[first]));
}

/// The nearest entry by the same rule as the scan below: all sixteen distances at once, the
/// smallest taken, the lowest entry among equals. A channel after dither and carried error lies
/// within -32784..33036, so each difference squares below 2^31 and three squares add up below
/// 2^32: unsigned 32-bit lanes hold every distance exactly. Returns -1 when no distance comes
/// below the scan's starting value (the scan then keeps its first entry).
__attribute__((target("avx2"))) int nearestEntryAvx2(const PaletteLanes& lanes, const Channels& c) {
    const __m256i low = distancesFrom(lanes, 0, c);
    const __m256i high = distancesFrom(lanes, 8, c);
    __m256i least = _mm256_min_epu32(low, high);
    least = _mm256_min_epu32(least, _mm256_permute2x128_si256(least, least, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
    const auto smallest = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least));
    if (smallest >= static_cast<std::uint32_t>(StartingBest)) {
        return -1;
    }
    const auto lowEqual = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(low, least))));
    const auto highEqual = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(high, least))));
    return std::countr_zero(lowEqual | highEqual << 8);
}
#endif

[[gnu::always_inline]] inline Chosen nearestEntry(const EncoderSetup& setup, const PaletteLanes& lanes,
                    std::span<const RgbPixel> colours, const Channels& c) {
    if (setup.entryCount == 0) {
        return {0, colours[0]}; // no usable entry: every dot is entry 0
    }
#if TARVELO_X86_VECTORS
    if (setup.vectorSearch) {
        const int nearest = nearestEntryAvx2(lanes, c);
        const int found = nearest >= 0 ? nearest : setup.entries[0];
        return {found, colours[static_cast<std::size_t>(found)]};
    }
#endif
    static_cast<void>(lanes);
    std::int64_t best = StartingBest;
    int found = setup.entries[0];
    for (int i = 0; i < setup.entryCount && best != 0; ++i) {
        const int k = setup.entries[static_cast<std::size_t>(i)];
        const std::int64_t distance = squaredDistance(c, colours[static_cast<std::size_t>(k)]);
        if (distance < best) {
            best = distance;
            found = k;
        }
    }
    return {found, colours[static_cast<std::size_t>(found)]};
}

// The two entries of a tile alternate in a checkerboard; the error is measured against the mixed
// colour the eye sees, not against the entry drawn. The search gives what a scan of the list in
// order gives: the nearest tile, the earliest on a tie.
[[gnu::always_inline]] inline Chosen nearestTile(std::span<const HalfToneTile> tiles, const NearestTileSearch& search,
                   const Channels& c, int x, int y) {
    const HalfToneTile& tile = tiles[search.nearest(c.red, c.green, c.blue)];
    const std::int32_t entry = ((x ^ y) & 1) == 0 ? tile.entryA : tile.entryB;
    return {static_cast<int>(entry & 15), tile.mixedColour};
}

// GGGRRRBB: 3-bit green and red levels, 2-bit blue. Clamping follows the division, which
// truncates toward zero.
[[gnu::always_inline]] inline int screen8Direct(const Channels& c) {
    const int red = clampTo(0, 7, (7 * c.red + 126) / 255);
    const int green = clampTo(0, 7, (7 * c.green + 126) / 255);
    const int blue = clampTo(0, 3, (3 * c.blue + 108) / 255);
    return green * 32 + red * 4 + blue;
}

// Half levels: an odd half level shows as the two neighbouring levels on alternate dots.
[[gnu::always_inline]] inline int screen8HalfLevel(const Channels& c, int x, int y) {
    const int red = clampTo(0, 14, (14 * c.red + 126) / 255);
    const int green = clampTo(0, 14, (14 * c.green + 126) / 255);
    const int blue = clampTo(0, 6, (6 * c.blue + 108) / 255);
    int value = (green / 2) * 32 + (red / 2) * 4 + blue / 2;
    if (((x ^ y) & 1) != 0) {
        value += (green % 2) * 32 + (red % 2) * 4 + blue % 2;
    }
    return value;
}

[[gnu::always_inline]] inline Chosen chooseScreen8(const EncoderSetup& setup, const Channels& c, int x, int y) {
    int value =
        setup.choice == Choice::Screen8HalfLevel ? screen8HalfLevel(c, x, y) : screen8Direct(c);
    if (value == 0 && setup.skipZero) {
        value = 4; // the darkest red stands in for colour 0
    }
    return {value, screen8Colour(static_cast<unsigned>(value))};
}

[[gnu::always_inline]] inline Chosen choose(const EncoderSetup& setup, const PaletteLanes& lanes,
              std::span<const RgbPixel> colours, std::span<const HalfToneTile> tiles,
              const NearestTileSearch& tileSearch, const Channels& c, int x, int y) {
    switch (setup.choice) {
    case Choice::NearestEntry:
        return nearestEntry(setup, lanes, colours, c);
    case Choice::NearestTile:
        return nearestTile(tiles, tileSearch, c, x, y);
    case Choice::Screen8Direct:
    case Choice::Screen8HalfLevel:
        return chooseScreen8(setup, c, x, y);
    }
    return {0, 0};
}

// One channel's share of the error, as carried in a 16-bit row.
[[gnu::always_inline]] inline std::int16_t scaledError(const EncoderSetup& setup, int value, int chosen) {
    const std::int64_t error = std::clamp<std::int64_t>(
        (std::int64_t{value} - chosen) * setup.diffusionScale / 1024,
        std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
    if ((error < 0 ? -error : error) < setup.cutOff) {
        return 0;
    }
    return static_cast<std::int16_t>(error);
}

// The right neighbour receives the error on top of what the line above left it (the 16-bit
// storage wraps); the dot below receives it alone.
[[gnu::always_inline]] inline void diffuse(const EncoderSetup& setup, const Channels& c, RgbPixel chosen, std::int16_t* current,
             std::int16_t* below) {
    const std::array<std::int16_t, 3> errors = {scaledError(setup, c.red, redOf(chosen)),
                                                scaledError(setup, c.green, greenOf(chosen)),
                                                scaledError(setup, c.blue, blueOf(chosen))};
    for (std::size_t i = 0; i < 3; ++i) {
        current[3 + i] = static_cast<std::int16_t>(current[3 + i] + errors[i]);
        below[i] = errors[i];
    }
}

struct LineContext {
    const EncoderSetup& setup;
    const PaletteLanes& lanes;
    std::span<const RgbPixel> colours;
    std::span<const HalfToneTile> tiles;
    const NearestTileSearch& tileSearch;
    std::span<std::uint8_t> output;
    std::int32_t width;
};

[[gnu::always_inline]] inline void storeDot(const LineContext& context, std::size_t dot, int value) {
    if (!context.setup.sixteenColours) {
        context.output[dot] = static_cast<std::uint8_t>(value);
        return;
    }
    // Two dots a byte, the earlier in the high half. The parity of the dot number (not of x)
    // decides, so a line of odd width cannot overwrite the last dot of the line before.
    std::uint8_t& byte = context.output[dot / 2];
    byte = (dot % 2 == 0) ? static_cast<std::uint8_t>(value << 4)
                          : static_cast<std::uint8_t>((byte & 0xF0) | value);
}

/// One line on its way through the encoder, dot by dot in order.
class LineWalk {
public:
    LineWalk(const LineContext& context, std::span<const RgbPixel> line, int y,
             std::vector<std::int16_t>& current, std::vector<std::int16_t>& below,
             std::size_t firstDot)
        : m_context(context), m_line(line), m_y(y), m_current(current), m_below(below),
          m_firstDot(firstDot) {
        // The offsets repeat every eight dots along a line.
        if (context.setup.matrix != nullptr) {
            for (int x = 0; x < 8; ++x) {
                m_offsets[static_cast<std::size_t>(x)] =
                    ditherOffsets(*context.setup.matrix, context.setup.combine, x, y);
            }
        }
    }

    [[gnu::always_inline]] void encodeDot(int x) {
        const EncoderSetup& setup = m_context.setup;
        const RgbPixel pixel = m_line[static_cast<std::size_t>(x)];
        const Channels& offset = m_offsets[static_cast<std::size_t>(x & 7)];
        Channels c{redOf(pixel) + offset.red, greenOf(pixel) + offset.green,
                   blueOf(pixel) + offset.blue};
        // No clamping: values outside 0..255 go on into the choice.
        const std::size_t slot = 3 * static_cast<std::size_t>(x);
        c = {c.red + m_current[slot], c.green + m_current[slot + 1], c.blue + m_current[slot + 2]};
        Chosen chosen = choose(setup, m_context.lanes, m_context.colours, m_context.tiles,
                               m_context.tileSearch, c, x, m_y);
        if (setup.diffusionScale != 0) {
            diffuse(setup, c, chosen.colour, &m_current[slot], &m_below[slot]);
        }
        // The zero rule looks at the chosen colour, after the error has used it.
        if (setup.zeroRule && chosen.colour == setup.zeroKey) {
            chosen.value = 0;
        }
        storeDot(m_context, m_firstDot + static_cast<std::size_t>(x), chosen.value);
    }

private:
    const LineContext& m_context;
    std::span<const RgbPixel> m_line;
    int m_y;
    std::vector<std::int16_t>& m_current;
    std::vector<std::int16_t>& m_below;
    std::size_t m_firstDot;
    std::array<Channels, 8> m_offsets{};
};

/// Line y of the picture, and of the two error rows the one it reads (the other it fills).
LineWalk lineWalk(const LineContext& context, std::span<const RgbPixel> picture, std::int32_t y,
                  std::array<std::vector<std::int16_t>, 2>& errorRows) {
    const std::size_t firstDot =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(context.width);
    return LineWalk(context, picture.subspan(firstDot, static_cast<std::size_t>(context.width)),
                    y, errorRows[static_cast<std::size_t>(y % 2)],
                    errorRows[static_cast<std::size_t>(1 - y % 2)], firstDot);
}

bool keepGoingAt(const ProgressCallback& progress, std::int32_t y, std::int32_t lines) {
    return !progress || progress(static_cast<std::int32_t>(std::int64_t{y} * 100 / lines));
}

/// Every line in order. In the palette modes, with an even width, two lines go dot by dot side
/// by side, the lower two dots behind: each dot waits for the search of the one before it in
/// its line, so one line keeps the processor waiting on one chain of results, two lines give it
/// two (SCREEN8's choice is quick arithmetic, and gains nothing). Two dots behind, the lower
/// line's work is exactly what it is done alone: it reads the errors the upper line left below
/// it two dots before and adds its own to the entry the upper line set one dot before, and the
/// upper line never touches what the lower one reads or writes in the same step. An odd width
/// would put the two lines' neighbouring dots in one byte, so such lines go one at a time. The
/// callback hears every line number in order before any of that line's work; a stop ends with
/// every line before it complete.
bool encodeLines(const LineContext& context, std::span<const RgbPixel> picture,
                 std::int32_t lines, std::array<std::vector<std::int16_t>, 2>& errorRows,
                 const ProgressCallback& progress) {
    const int width = context.width;
    const std::int32_t step = context.setup.sixteenColours && width % 2 == 0 ? 2 : 1;
    for (std::int32_t y = 0; y < lines; y += step) {
        if (!keepGoingAt(progress, y, lines)) {
            return false;
        }
        LineWalk upper = lineWalk(context, picture, y, errorRows);
        int x = 0;
        for (; x < std::min(2, width); ++x) {
            upper.encodeDot(x);
        }
        const bool pair = step == 2 && y + 1 < lines;
        if (!pair || !keepGoingAt(progress, y + 1, lines)) {
            for (; x < width; ++x) {
                upper.encodeDot(x);
            }
            if (pair) {
                return false;
            }
            continue;
        }
        LineWalk lower = lineWalk(context, picture, y + 1, errorRows);
        for (; x < width; ++x) {
            upper.encodeDot(x);
            lower.encodeDot(x - 2);
        }
        for (int behind = std::max(0, width - 2); behind < width; ++behind) {
            lower.encodeDot(behind);
        }
    }
    return true;
}

std::size_t requiredOutputBytes(std::size_t dots, bool sixteenColours) {
    return sixteenColours ? dots / 2 + dots % 2 : dots;
}

} // namespace

bool encodePaletteMode(std::span<const RgbPixel> picture, std::int32_t width, std::int32_t lines,
                       std::span<std::uint8_t> output, const ConversionSettings& settings,
                       const ProgressCallback& progress, std::span<const RgbPixel> paletteColours,
                       std::span<const HalfToneTile> tiles) {
    if (width < 0 || lines < 0) {
        return false;
    }
    const EncoderSetup setup = setUp(settings, tiles);
    const auto dotsPerLine = static_cast<std::size_t>(width);
    const std::size_t dots = dotsPerLine * static_cast<std::size_t>(lines);
    if (picture.size() < dots || output.size() < requiredOutputBytes(dots, setup.sixteenColours) ||
        (setup.sixteenColours && paletteColours.size() < 16)) {
        return false;
    }
    std::array<std::vector<std::int16_t>, 2> errorRows;
    std::optional<NearestTileSearch> tileSearch;
    try {
        // Red, green and blue per dot, and one spare entry that takes the error pushed right
        // from the last dot of a line.
        for (std::vector<std::int16_t>& row : errorRows) {
            row.assign(3 * (dotsPerLine + 1), 0);
        }
        tileSearch.emplace(setup.choice == Choice::NearestTile ? tiles
                                                               : std::span<const HalfToneTile>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    const PaletteLanes lanes = paletteLanes(setup, paletteColours);
    const LineContext context{setup, lanes, paletteColours, tiles, *tileSearch, output, width};
    return encodeLines(context, picture, lines, errorRows, progress);
}

} // namespace tarvelo
