#include "engine/Resampler.h"

#include "engine/ResamplerDetail.h"
#include "engine/VectorUnits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if TARVELO_X86_VECTORS
#include <immintrin.h>
#endif

// The scaling resampler's numbers are fixed to the last bit, because a conversion must give the
// same screen file on every machine and build: double precision throughout, with single-precision
// roundings at fixed places (the sizes across a line, each line weight, and the two weight sums
// after every addition), edges cut toward zero and operations in the order written. The build
// keeps floating-point contraction off so that no compiler fuses a multiply and an add and
// changes a rounding.
//
// The work is arranged by source line: each source line's sums across every column window are
// formed once and handed to every destination line whose window holds that line. Each dot still
// gets exactly the operations of the plain per-dot computation in the same order (dots of a
// line in order, then lines of the window in order), so the numbers do not change; only the
// repeats go, which keeps a 1,000,000-dot line or column to a fraction of a second.

namespace tarvelo {

using resampling::keepGoingAt;
using resampling::lineStart;

namespace {

/// One source position of a window: its dot (or line) index, clamped into the picture, and
/// its weight.
struct Tap {
    std::int32_t index = 0;
    double weight = 0.0;
};

/// The taps of one destination dot or line, in window order, and the sum of their weights
/// rounded to single precision after every addition.
struct Window {
    std::size_t firstTap = 0;
    std::size_t tapCount = 0;
    float weightSum = 0.0f;
    bool repeatsPrevious = false; ///< same taps as the window before
    bool consecutive = false;     ///< its taps read neighbouring dots, left to right
};

/// Window edge trunc((position) x size / count), cut toward zero. Both edges stay within
/// -size / 2 .. size, so 64 bits never overflow whatever the sizes.
std::int64_t windowEdge(double position, double size, double count) {
    return static_cast<std::int64_t>(std::trunc(position * size / count));
}

/// Tent weight of the k-th position of a window `width` wide: 0 at the first position, rising
/// to 1 in the middle and falling again; a window of one position weighs 1.
double tentWeight(std::int64_t k, std::int64_t width) {
    if (width == 1) {
        return 1.0;
    }
    return 1.0 - std::fabs(2.0 * static_cast<double>(k) / static_cast<double>(width) - 1.0);
}

/// True when two windows read the same positions with the same weights.
bool sameTaps(const Window& a, const Window& b, const std::vector<Tap>& taps) {
    if (a.tapCount != b.tapCount) {
        return false;
    }
    for (std::size_t t = 0; t < a.tapCount; ++t) {
        const Tap& first = taps[a.firstTap + t];
        const Tap& second = taps[b.firstTap + t];
        if (first.index != second.index || first.weight != second.weight) {
            return false;
        }
    }
    return true;
}

/// The windows of `count` destination positions over `size` source positions. `size` and
/// `count` arrive in the precision their direction computes with (single for the widths,
/// double for the heights).
/// `singleWeights` rounds every weight to single precision when formed (the line weights).
std::vector<Window> makeWindows(double size, double count, std::int32_t destinationCount,
                                std::int32_t sourceCount, bool singleWeights,
                                std::vector<Tap>& taps) {
    std::vector<Window> windows(static_cast<std::size_t>(destinationCount));
    for (std::int32_t d = 0; d < destinationCount; ++d) {
        const std::int64_t first = windowEdge(static_cast<double>(d) - 0.5, size, count);
        const std::int64_t last = windowEdge(static_cast<double>(d) + 0.5, size, count);
        const std::int64_t width = last - first + 1;
        Window& window = windows[static_cast<std::size_t>(d)];
        window.firstTap = taps.size();
        for (std::int64_t k = 0; k < width; ++k) {
            double weight = tentWeight(k, width);
            if (singleWeights) {
                weight = static_cast<float>(weight);
            }
            window.weightSum = static_cast<float>(static_cast<double>(window.weightSum) + weight);
            // The first position of a wider window weighs exactly 0: its products are +0, and
            // adding +0 to a sum that starts at +0 and only grows changes nothing, so it is
            // left out.
            if (weight == 0.0) {
                continue;
            }
            // Positions outside the picture repeat its edge dot or line.
            const std::int64_t index = std::clamp<std::int64_t>(first + k, 0, sourceCount - 1);
            taps.push_back({static_cast<std::int32_t>(index), weight});
        }
        window.tapCount = taps.size() - window.firstTap;
        window.consecutive = true;
        for (std::size_t t = 1; t < window.tapCount; ++t) {
            const std::int64_t step = taps[window.firstTap + t].index - taps[window.firstTap].index;
            window.consecutive = window.consecutive && step == static_cast<std::int64_t>(t);
        }
        window.repeatsPrevious =
            d > 0 && sameTaps(windows[static_cast<std::size_t>(d) - 1], window, taps);
    }
    return windows;
}

/// The sources cast into one destination dot: its column and line windows over the source.
struct ScaleWindows {
    std::vector<Tap> columnTaps;
    /// Each column tap's weight four times over, so that the vector loop multiplies a dot's
    /// channels by it without spreading it first.
    std::vector<std::array<double, 4>> columnWeights;
    std::vector<Window> columns;
    /// The columns whose taps differ from the column before; only these are computed.
    std::vector<std::size_t> distinctColumns;
    std::vector<Tap> lineTaps;
    std::vector<Window> lines;
};

ScaleWindows makeScaleWindows(std::int32_t sw, std::int32_t sh, std::int32_t dw, std::int32_t dh) {
    ScaleWindows result;
    // Neighbouring windows share their edge dot, so the taps number about sw + dw.
    result.columnTaps.reserve(static_cast<std::size_t>(sw) + 2 * static_cast<std::size_t>(dw));
    result.lineTaps.reserve(static_cast<std::size_t>(sh) + 2 * static_cast<std::size_t>(dh));
    // The widths enter in single precision, the heights in double.
    result.columns = makeWindows(static_cast<float>(sw), static_cast<float>(dw), dw, sw, false,
                                 result.columnTaps);
    result.lines = makeWindows(sh, dh, dh, sh, true, result.lineTaps);
    for (std::size_t j = 0; j < result.columns.size(); ++j) {
        if (!result.columns[j].repeatsPrevious) {
            result.distinctColumns.push_back(j);
        }
    }
    result.columnWeights.reserve(result.columnTaps.size());
    for (const Tap& tap : result.columnTaps) {
        result.columnWeights.push_back({tap.weight, tap.weight, tap.weight, tap.weight});
    }
    return result;
}

/// A dot's red, green and blue sums (and a fourth lane that sums the zero top byte, so that the
/// three fill one 256-bit register; it is never read).
using ChannelSums = std::array<double, 4>;

/// The three channels of a dot, each as a double.
ChannelSums channelsOf(RgbPixel dot) {
    return {static_cast<double>(redOf(dot)), static_cast<double>(greenOf(dot)),
            static_cast<double>(blueOf(dot)), 0.0};
}

/// A source line's sums across every distinct column window: for each window, channel times
/// weight added tap by tap in window order.
void columnSumsPlain(const RgbPixel* line, const ScaleWindows& windows, ChannelSums* sums) {
    for (const std::size_t j : windows.distinctColumns) {
        const Window& column = windows.columns[j];
        const Tap* taps = &windows.columnTaps[column.firstTap];
        ChannelSums sum{};
        for (std::size_t t = 0; t < column.tapCount; ++t) {
            const ChannelSums values = channelsOf(line[taps[t].index]);
            for (std::size_t c = 0; c < 4; ++c) {
                sum[c] += values[c] * taps[t].weight;
            }
        }
        sums[j] = sum;
    }
}

/// Adds `weight` times each line sum to the window sums, element by element.
void addWeightedPlain(double weight, const ChannelSums* from, ChannelSums* to, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < 4; ++c) {
            to[j][c] += weight * from[j][c];
        }
    }
}

#if TARVELO_X86_VECTORS
// The same two loops with the channels in the lanes of one register. Each lane does exactly what
// the plain loop does for its channel (the same products, added in the same order; AVX2 has no
// fused multiply-add), so the sums are the same to the last bit.
/// Red, green, blue and the zero top byte of a dot, each times the weight in every lane of
/// `weight`.
__attribute__((target("avx2"))) inline __m256d weightedDot(const RgbPixel* dot,
                                                           const std::array<double, 4>& weight) {
    const __m128i channels = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(*dot)));
    return _mm256_mul_pd(_mm256_cvtepi32_pd(channels), _mm256_loadu_pd(weight.data()));
}

__attribute__((target("avx2"))) void
columnSumsAvx2(const RgbPixel* line, const ScaleWindows& windows, ChannelSums* sums) {
    const Window* columns = windows.columns.data();
    const Tap* allTaps = windows.columnTaps.data();
    const std::array<double, 4>* allWeights = windows.columnWeights.data();
    for (const std::size_t j : windows.distinctColumns) {
        const Window& column = columns[j];
        const Tap* taps = allTaps + column.firstTap;
        const std::array<double, 4>* weights = allWeights + column.firstTap;
        const std::size_t count = column.tapCount;
        __m256d sum = _mm256_setzero_pd();
        if (column.consecutive) {
            // Most windows: the dots follow each other, so no index is looked up.
            const RgbPixel* dots = line + taps[0].index;
            std::size_t t = 0;
            for (; t + 4 <= count; t += 4) {
                sum = _mm256_add_pd(sum, weightedDot(dots + t, weights[t]));
                sum = _mm256_add_pd(sum, weightedDot(dots + t + 1, weights[t + 1]));
                sum = _mm256_add_pd(sum, weightedDot(dots + t + 2, weights[t + 2]));
                sum = _mm256_add_pd(sum, weightedDot(dots + t + 3, weights[t + 3]));
            }
            for (; t + 2 <= count; t += 2) {
                sum = _mm256_add_pd(sum, weightedDot(dots + t, weights[t]));
                sum = _mm256_add_pd(sum, weightedDot(dots + t + 1, weights[t + 1]));
            }
            if (t < count) {
                sum = _mm256_add_pd(sum, weightedDot(dots + t, weights[t]));
            }
        } else {
            for (std::size_t t = 0; t < count; ++t) {
                sum = _mm256_add_pd(sum, weightedDot(line + taps[t].index, weights[t]));
            }
        }
        _mm256_storeu_pd(sums[j].data(), sum);
    }
}

__attribute__((target("avx2"))) void addWeightedAvx2(double weight, const ChannelSums* from,
                                                     ChannelSums* to, std::size_t count) {
    const __m256d weights = _mm256_set1_pd(weight);
    for (std::size_t j = 0; j < count; ++j) {
        const __m256d product = _mm256_mul_pd(weights, _mm256_loadu_pd(from[j].data()));
        _mm256_storeu_pd(to[j].data(), _mm256_add_pd(_mm256_loadu_pd(to[j].data()), product));
    }
}
#endif

/// A channel of the result: the window sum over the total weight, cut toward zero. The clamp
/// only guards the packing; a weighted mean of 0..255 values cannot leave that range.
std::uint32_t channelOf(double sum, double totalWeight) {
    const double value = std::trunc(sum / totalWeight);
    return static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
}

/// The total weight of a column's window on a line: the column's weight sum times the line's,
/// in double (every line of the window has the same column weight sum).
double windowWeight(const Window& column, float lineWeight) {
    return static_cast<double>(column.weightSum) * static_cast<double>(lineWeight);
}

/// The dots of the distinct columns of a destination line from their window sums: each channel
/// the sum over the window's total weight, cut toward zero.
void toDotsPlain(const ChannelSums* sums, const ScaleWindows& windows, float lineWeight,
                 RgbPixel* to, std::uint32_t mask) {
    for (const std::size_t j : windows.distinctColumns) {
        const double totalWeight = windowWeight(windows.columns[j], lineWeight);
        to[j] = makeRgbPixel(channelOf(sums[j][0], totalWeight), channelOf(sums[j][1], totalWeight),
                             channelOf(sums[j][2], totalWeight)) &
                mask;
    }
}

#if TARVELO_X86_VECTORS
/// The same with the channels in lanes: one division, truncation and clamp for all three, each
/// lane giving what the plain loop gives for its channel.
__attribute__((target("avx2"))) void toDotsAvx2(const ChannelSums* sums,
                                                const ScaleWindows& windows, float lineWeight,
                                                RgbPixel* to, std::uint32_t mask) {
    const __m256d lowest = _mm256_setzero_pd();
    const __m256d highest = _mm256_set1_pd(255.0);
    // The low byte of each 32-bit lane: red, green, blue and the unused fourth.
    const __m128i bytes =
        _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (const std::size_t j : windows.distinctColumns) {
        const __m256d totalWeight = _mm256_set1_pd(windowWeight(windows.columns[j], lineWeight));
        __m256d value = _mm256_div_pd(_mm256_loadu_pd(sums[j].data()), totalWeight);
        value = _mm256_round_pd(value, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        value = _mm256_min_pd(_mm256_max_pd(value, lowest), highest);
        const __m128i channels = _mm_shuffle_epi8(_mm256_cvttpd_epi32(value), bytes);
        to[j] = static_cast<RgbPixel>(_mm_cvtsi128_si32(channels)) & 0xFFFFFFu & mask;
    }
}
#endif

/// The columns that repeat the one before get its dot: the same dots and weights give the same
/// dot, and a narrow source stretched across the screen has hundreds of them.
void copyRepeatedColumns(const ScaleWindows& windows, RgbPixel* to) {
    for (std::size_t j = 1; j < windows.columns.size(); ++j) {
        if (windows.columns[j].repeatsPrevious) {
            to[j] = to[j - 1];
        }
    }
}

/// The loops this processor runs fastest; every choice gives the same sums and dots.
struct SumLoops {
    void (*columnSums)(const RgbPixel*, const ScaleWindows&, ChannelSums*) = columnSumsPlain;
    void (*addWeighted)(double, const ChannelSums*, ChannelSums*, std::size_t) = addWeightedPlain;
    void (*toDots)(const ChannelSums*, const ScaleWindows&, float, RgbPixel*,
                   std::uint32_t) = toDotsPlain;
};

SumLoops sumLoopsFor(VectorUnits units) {
#if TARVELO_X86_VECTORS
    if (units.avx2) {
        return {columnSumsAvx2, addWeightedAvx2, toDotsAvx2};
    }
#endif
    static_cast<void>(units);
    return {};
}

/// The weighted sums of the most recently used source line across every column window. The
/// windows of consecutive destination lines share their edge line and move only forward, so
/// keeping one line computes every source line's sums once, whatever the scale.
class LineSums {
public:
    LineSums(const SourceLines& source, std::int32_t sw, const ScaleWindows& windows,
             const SumLoops& loops)
        : m_source(source), m_windows(windows), m_loops(loops),
          m_scratch(static_cast<std::size_t>(sw)), m_sums(windows.columns.size()) {}

    const std::vector<ChannelSums>& of(std::int32_t line) {
        if (line != m_line) {
            m_loops.columnSums(m_source.line(line, m_scratch.data()), m_windows, m_sums.data());
            m_line = line;
        }
        return m_sums;
    }

private:
    const SourceLines& m_source;
    const ScaleWindows& m_windows;
    const SumLoops& m_loops;
    std::vector<RgbPixel> m_scratch;
    // Columns that repeat the one before keep zeros here; their dots are copied, never computed.
    std::vector<ChannelSums> m_sums;
    std::int32_t m_line = -1;
};

/// One thread's share of the destination lines, with its own line sums.
class LineScaler {
public:
    LineScaler(const SourceLines& source, std::int32_t sw, const ScaleWindows& windows,
               const SumLoops& loops, std::span<RgbPixel> destination, std::int32_t dw,
               std::uint32_t mask)
        : m_windows(windows), m_loops(loops), m_lineSums(source, sw, windows, loops),
          m_destination(destination), m_dw(dw), m_mask(mask),
          m_windowSums(static_cast<std::size_t>(dw)) {}

    /// Destination line i: each dot's window sums gather the line sums of the window's source
    /// lines in order, each weighted by its line weight.
    void scale(std::int32_t i) {
        const Window& line = m_windows.lines[static_cast<std::size_t>(i)];
        std::fill(m_windowSums.begin(), m_windowSums.end(), ChannelSums{});
        for (std::size_t t = 0; t < line.tapCount; ++t) {
            const Tap& lineTap = m_windows.lineTaps[line.firstTap + t];
            const std::vector<ChannelSums>& sums = m_lineSums.of(lineTap.index);
            // Every column, repeated ones too: one straight pass is cheaper than skipping.
            m_loops.addWeighted(lineTap.weight, sums.data(), m_windowSums.data(),
                                m_windowSums.size());
        }
        RgbPixel* to = &m_destination[lineStart(i, m_dw)];
        m_loops.toDots(m_windowSums.data(), m_windows, line.weightSum, to, m_mask);
        copyRepeatedColumns(m_windows, to);
    }

private:
    const ScaleWindows& m_windows;
    const SumLoops& m_loops;
    LineSums m_lineSums;
    std::span<RgbPixel> m_destination;
    std::int32_t m_dw;
    std::uint32_t m_mask;
    std::vector<ChannelSums> m_windowSums;
};

// Below this many source dots a second thread costs more to start than it saves.
constexpr std::int64_t SharedWorkMinimum = 1'000'000;

/// Scales every destination line on the calling thread.
bool scaleAlone(LineScaler& scaler, std::int32_t dh, const ProgressCallback& progress) {
    for (std::int32_t i = 0; i < dh; ++i) {
        if (!keepGoingAt(progress, i, dh)) {
            return false;
        }
        scaler.scale(i);
    }
    return true;
}

/// Scales the lower half of the lines on a second thread while this one does the upper half.
/// Only this thread calls the callback: before each of its lines it reports the next two line
/// numbers, so the callback hears 0 .. dh - 1 in order as a single thread would report them.
/// A stop is passed to the other thread, which ends before its next line. Returns nothing when
/// the second thread could not be started (nothing has been written then).
std::optional<bool> scaleShared(LineScaler& scaler, const SourceLines& source, std::int32_t sw,
                                const ScaleWindows& windows, const SumLoops& loops,
                                std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                                std::uint32_t mask, const ProgressCallback& progress) {
    const std::int32_t split = (dh + 1) / 2;
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> lowerDone{split}; // the first lower line not yet scaled
    std::thread lower;
    try {
        lower = std::thread([&] {
            try {
                LineScaler lowerScaler(source, sw, windows, loops, destination, dw, mask);
                for (std::int32_t i = split; i < dh && !stop.load(); ++i) {
                    lowerScaler.scale(i);
                    lowerDone.store(i + 1);
                }
            } catch (const std::bad_alloc&) {
                // Left to the calling thread below, which has memory of its own already.
            }
        });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::int32_t reported = 0;
    bool going = true;
    for (std::int32_t i = 0; i < split && going; ++i) {
        for (const std::int32_t end = std::min(dh, 2 * i + 2); reported < end && going;
             ++reported) {
            going = keepGoingAt(progress, reported, dh);
        }
        if (going) {
            scaler.scale(i);
        }
    }
    for (; reported < dh && going; ++reported) {
        going = keepGoingAt(progress, reported, dh);
    }
    stop.store(!going);
    lower.join();
    if (!going) {
        return false;
    }
    // The second thread ran out of memory part way: its remaining lines are done here.
    for (std::int32_t i = lowerDone.load(); i < dh; ++i) {
        scaler.scale(i);
    }
    return true;
}

} // namespace

bool resampling::scaleLines(const SourceLines& source, std::int32_t sw, std::int32_t sh,
                            std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                            const ProgressCallback& progress, std::uint32_t colorPrecision,
                            int threads) {
    const std::uint32_t mask = precisionMask(colorPrecision);
    if (sw == dw && sh == dh) {
        std::vector<RgbPixel> scratch(static_cast<std::size_t>(sw));
        for (std::int32_t i = 0; i < sh; ++i) {
            resampling::copyMasked(source.line(i, scratch.data()), &destination[lineStart(i, dw)],
                                   static_cast<std::size_t>(sw), mask);
        }
        return true;
    }
    const ScaleWindows windows = makeScaleWindows(sw, sh, dw, dh);
    const SumLoops loops = sumLoopsFor(vectorUnits());
    LineScaler scaler(source, sw, windows, loops, destination, dw, mask);
    if (threads >= 2 && dh >= 2 && std::int64_t{sw} * sh >= SharedWorkMinimum) {
        if (const std::optional<bool> done = scaleShared(scaler, source, sw, windows, loops,
                                                         destination, dw, dh, mask, progress)) {
            return *done;
        }
    }
    return scaleAlone(scaler, dh, progress);
}

} // namespace tarvelo
