#include "engine/YjkEncoder.h"

#include "engine/DiffusionScale.h"
#include "engine/DitherPatterns.h"
#include "engine/YjkLuminance.h"
#include "engine/YjkLuminanceSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace tarvelo {
namespace {

/// How a YJK mode keeps Y in the high bits of a dot's byte.
struct YBits {
    int rounding = 0;       // added before masking, so that Y is rounded rather than cut
    int mask = 0;           // the Y bits of the byte
    int zeroSubstitute = 0; // written instead of a byte that comes out 0 (with `zeroMode`)
};

/// Colour error carried to a dot, one 16-bit value per channel as the rows store it.
struct ErrorEntry {
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
};
using ErrorRow = std::vector<ErrorEntry>;

/// Everything a pass needs that does not change while it runs.
struct YjkJob {
    std::span<const RgbPixel> picture;
    std::span<std::uint8_t> output;
    std::int32_t width = 0;
    std::int32_t lines = 0;
    YBits bits;
    LuminanceFunction luminance = nullptr;
    const DitherMatrix* dither = nullptr;
    int scale = 0; // diffusion coefficient in 1/1024 steps; 0 = no diffusion
    std::int64_t cutOffError = 0;
    bool recalculateJk = false;
};

std::optional<YBits> yBitsFor(const ConversionSettings& settings) {
    const bool substitute = settings.zeroMode != 0;
    switch (settings.mode()) {
    case ScreenMode::Screen10_11:
        // Y in bits 7..4; bit 3 is the attribute bit, 0 = YJK colour.
        return YBits{7, 0xF0, substitute ? 16 : 0};
    case ScreenMode::Screen12:
        return YBits{3, 0xF8, substitute ? 8 : 0};
    case ScreenMode::Screen5:
    case ScreenMode::Screen7:
    case ScreenMode::Screen8:
        break;
    }
    return std::nullopt;
}

std::int64_t clampTo16(std::int64_t value) {
    return std::clamp<std::int64_t>(value, -32768, 32767);
}

std::int64_t scaledError(std::int64_t difference, int scale) {
    return difference * scale / 1024; // truncates toward zero
}

std::int64_t cutOff(const YjkJob& job, std::int64_t error) {
    return (error < 0 ? -error : error) < job.cutOffError ? 0 : error;
}

std::size_t dotIndex(const YjkJob& job, std::int32_t y, std::int32_t x) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(job.width) +
           static_cast<std::size_t>(x);
}

/// The Y bits stored for a luminance 0..255: rounded to the mode's steps, held at 255.
int quantiseY(const YBits& bits, int luminance) {
    return std::min(luminance + bits.rounding, 255) & bits.mask;
}

bool keepGoingAt(const ProgressCallback& progress, std::int32_t y, std::int32_t lines) {
    if (!progress) {
        return true;
    }
    return progress(static_cast<std::int32_t>(std::int64_t{y} * 100 / lines));
}

struct ColourDifference {
    int j = 0;
    int k = 0;
};

/// The four dots of a group as the encoder works on them: each source channel and the error
/// carried into it, apart, in registers. The carried error is what its 16-bit row entry holds.
struct GroupDots {
    std::array<int, 4> sourceRed{};
    std::array<int, 4> sourceGreen{};
    std::array<int, 4> sourceBlue{};
    std::array<int, 4> carriedRed{};
    std::array<int, 4> carriedGreen{};
    std::array<int, 4> carriedBlue{};

    CarriedDot dot(std::size_t j) const {
        return {sourceRed[j] + carriedRed[j], sourceGreen[j] + carriedGreen[j],
                sourceBlue[j] + carriedBlue[j]};
    }
};

/// The group from `x` on: source dots of the line (the last one repeated past its end) with
/// the errors carried to them.
GroupDots groupDots(const YjkJob& job, const RgbPixel* line, std::int32_t x,
                    const ErrorRow& current) {
    GroupDots group;
    for (std::size_t j = 0; j < 4; ++j) {
        const RgbPixel pixel = line[std::min(x + static_cast<std::int32_t>(j), job.width - 1)];
        const ErrorEntry& carried = current[static_cast<std::size_t>(x) + j];
        group.sourceRed[j] = redOf(pixel);
        group.sourceGreen[j] = greenOf(pixel);
        group.sourceBlue[j] = blueOf(pixel);
        group.carriedRed[j] = carried.red;
        group.carriedGreen[j] = carried.green;
        group.carriedBlue[j] = carried.blue;
    }
    return group;
}

ColourDifference estimateColourDifference(const GroupDots& group) {
    int sumJ = 0;
    int sumK = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        const CarriedDot dot = group.dot(j);
        // Eight times the YJK luminance B/2 + R/4 + G/8.
        const int luminance = clampTo(0, 2047, dot.green + 2 * dot.red + 4 * dot.blue);
        sumJ += 8 * dot.red - luminance;
        sumK += 8 * dot.green - luminance;
    }
    // Four dots of eight times the difference: / 32 brings it to 8-bit units.
    return {clampTo(-256, 255, sumJ / 32), clampTo(-256, 255, sumK / 32)};
}

/// The error one channel carries on: (rebuilt - source) x scale / 1024, held to 16 bits, and
/// nothing when it is below the cut-off.
std::int16_t channelError(const YjkJob& job, int rebuilt, int source) {
    return static_cast<std::int16_t>(
        cutOff(job, clampTo16(scaledError(rebuilt - source, job.scale))));
}

/// Adding to a 16-bit entry wraps, as storing the sum there does.
int wrap16(int value) { return static_cast<std::int16_t>(value); }

/// Carries (rebuilt - source) x scale / 1024 per channel of dot j: added to the dot on the
/// right, stored for the dot below. Y is taken before clamping, dither included.
void diffuseColourError(const YjkJob& job, int luminance, ColourDifference jk,
                        GroupDots& group, std::size_t j, ErrorEntry& rightOfGroup,
                        ErrorEntry& below) {
    // The dot rebuilt to measure the error it carries: R = Y + J, G = Y + K and blue by the
    // YJK definition B = (5Y - 2J - K) / 4 with one division, cut toward zero. The preview's
    // blue halves twice and can differ by one where an intermediate is negative; neither is a
    // measured VDP result, and both are kept so that results stay as they are.
    const CarriedDot source = group.dot(j);
    below = {channelError(job, luminance + jk.j, source.red),
             channelError(job, luminance + jk.k, source.green),
             channelError(job, (5 * luminance - 2 * jk.j - jk.k) / 4, source.blue)};
    if (j < 3) {
        // The next dot of the group sees the error just pushed to it.
        group.carriedRed[j + 1] = wrap16(group.carriedRed[j + 1] + below.red);
        group.carriedGreen[j + 1] = wrap16(group.carriedGreen[j + 1] + below.green);
        group.carriedBlue[j + 1] = wrap16(group.carriedBlue[j + 1] + below.blue);
    } else {
        rightOfGroup.red = static_cast<std::int16_t>(rightOfGroup.red + below.red);
        rightOfGroup.green = static_cast<std::int16_t>(rightOfGroup.green + below.green);
        rightOfGroup.blue = static_cast<std::int16_t>(rightOfGroup.blue + below.blue);
    }
}

/// J and K again from the chosen Y values: the group's mean of R - Y and G - Y, rounded.
ColourDifference recalculatedColourDifference(const GroupDots& group,
                                              const std::array<int, 4>& ys) {
    int sumJ = 0;
    int sumK = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        const CarriedDot dot = group.dot(j);
        sumJ += dot.red - ys[j];
        sumK += dot.green - ys[j];
    }
    return {(sumJ + 2) / 4, (sumK + 2) / 4};
}

/// The low three bits of the group's four bytes: K bits 2..0, K bits 5..3, J bits 2..0,
/// J bits 5..3, J and K being 6-bit two's complement.
std::array<std::uint8_t, 4> packColourDifference(ColourDifference jk) {
    // Truncation toward zero: J of -1..-7 packs as 0, not -1.
    const int j6 = clampTo(-32, 31, jk.j / 8);
    const int k6 = clampTo(-32, 31, jk.k / 8);
    return {static_cast<std::uint8_t>(k6 & 7), static_cast<std::uint8_t>((k6 >> 3) & 7),
            static_cast<std::uint8_t>(j6 & 7), static_cast<std::uint8_t>((j6 >> 3) & 7)};
}

/// Writes the group's dots that lie inside the line: whole bytes without diffusion, otherwise
/// the low bits now and Y into `deferredY` for the second pass.
void storeGroup(const YjkJob& job, std::int32_t y, std::int32_t x, const std::array<int, 4>& ys,
                const std::array<std::uint8_t, 4>& lowBits, std::vector<std::int16_t>& deferredY) {
    const int dotsInLine = std::min(4, job.width - x);
    for (int j = 0; j < dotsInLine; ++j) {
        const std::size_t n = dotIndex(job, y, x + j);
        const auto dot = static_cast<std::size_t>(j);
        if (job.scale == 0) {
            const int value = quantiseY(job.bits, ys[dot]) | lowBits[dot];
            job.output[n] = static_cast<std::uint8_t>(value == 0 ? job.bits.zeroSubstitute : value);
        } else {
            deferredY[n] = static_cast<std::int16_t>(ys[dot]);
            job.output[n] = lowBits[dot];
        }
    }
}

/// The luminance of a dot as the job's algorithm chooses it.
struct ChosenLuminance {
    LuminanceFunction function;
    int operator()(int red, int green, int blue, int j, int k) const {
        return function(red, green, blue, j, k);
    }
};

#if TARVELO_X86_VECTORS
/// The error-correction search with the vector units, built into the loop that calls it.
struct ErrorCorrectionAvx2 {
    __attribute__((target("avx2"))) int operator()(int red, int green, int blue, int j,
                                                   int k) const {
        return yjksearch::errorCorrectionLuminanceAvx2(red, green, blue, j, k);
    }
};
#endif

/// A group of one line on its way through the first pass: J and K are shared by its four dots,
/// Y is per dot.
template <class Luminance> class GroupPass {
public:
    /// The group from `x` on in line `y`, whose errors come from `current` and go on to
    /// `current` (right) and `next` (below).
    GroupPass(const YjkJob& job, Luminance luminance, std::int32_t y, std::int32_t x,
              ErrorRow& current, ErrorRow& next)
        : m_job(job), m_luminance(luminance), m_y(y), m_x(x), m_first(static_cast<std::size_t>(x)),
          m_ditherRow(job.dither != nullptr
                          ? (*job.dither)[static_cast<std::size_t>(y % 8)].data()
                          : nullptr),
          m_current(current), m_next(next),
          m_group(groupDots(job, &job.picture[dotIndex(job, y, 0)], x, current)),
          m_jk(estimateColourDifference(m_group)) {}

    /// Chooses the Y of dot j (in order 0..3) and carries its colour error on.
    void encodeDot(std::size_t j) {
        const CarriedDot dot = m_group.dot(j);
        int luminance = m_luminance(dot.red, dot.green, dot.blue, m_jk.j, m_jk.k);
        if (m_ditherRow != nullptr) {
            // Elements 0..15 halved: the Y dither only ever lightens.
            luminance += m_ditherRow[(m_first + j) % 8] / 2;
        }
        if (m_job.scale != 0) {
            diffuseColourError(m_job, luminance, m_jk, m_group, j, m_current[m_first + 4],
                               m_next[m_first + j]);
        }
        m_ys[j] = clampTo(0, 255, luminance);
    }

    /// Writes the group once its four dots are chosen.
    void store(std::vector<std::int16_t>& deferredY) {
        if (m_job.recalculateJk) {
            m_jk = recalculatedColourDifference(m_group, m_ys);
        }
        storeGroup(m_job, m_y, m_x, m_ys, packColourDifference(m_jk), deferredY);
    }

private:
    const YjkJob& m_job;
    Luminance m_luminance;
    std::int32_t m_y;
    std::int32_t m_x;
    std::size_t m_first;
    const std::uint8_t* m_ditherRow;
    ErrorRow& m_current;
    ErrorRow& m_next;
    GroupDots m_group;
    ColourDifference m_jk;
    std::array<int, 4> m_ys{};
};

/// Group `index` of line y.
template <class Luminance>
void encodeGroup(const YjkJob& job, Luminance luminance, std::int32_t y, std::int32_t index,
                 std::array<ErrorRow, 2>& rows, std::vector<std::int16_t>& deferredY) {
    GroupPass<Luminance> group(job, luminance, y, 4 * index, rows[static_cast<std::size_t>(y % 2)],
                    rows[static_cast<std::size_t>(1 - y % 2)]);
    for (std::size_t j = 0; j < 4; ++j) {
        group.encodeDot(j);
    }
    group.store(deferredY);
}

/// Group `upperIndex` of line y and group `upperIndex - 2` of line y + 1, dot by dot side by
/// side. Each dot waits for the one before it in its line, so a single line keeps the processor
/// waiting on one chain of results; two lines give it two. Two groups behind, the lower line's
/// work is exactly what it is done alone, whatever the order of the two within a step: its group
/// reads the errors the upper line left below it two groups before, and adds its last dot's
/// error to the entry the upper line set one group before; neither line touches what the other
/// reads or writes in the same step.
template <class Luminance>
void encodeGroupPair(const YjkJob& job, Luminance luminance, std::int32_t y,
                     std::int32_t upperIndex, std::array<ErrorRow, 2>& rows,
                     std::vector<std::int16_t>& deferredY) {
    ErrorRow& upperRow = rows[static_cast<std::size_t>(y % 2)];
    ErrorRow& lowerRow = rows[static_cast<std::size_t>(1 - y % 2)];
    GroupPass<Luminance> upper(job, luminance, y, 4 * upperIndex, upperRow, lowerRow);
    GroupPass<Luminance> lower(job, luminance, y + 1, 4 * (upperIndex - 2), lowerRow, upperRow);
    for (std::size_t j = 0; j < 4; ++j) {
        upper.encodeDot(j);
        lower.encodeDot(j);
    }
    upper.store(deferredY);
    lower.store(deferredY);
}

/// The first pass, two lines at a time. The callback hears every line number in order before
/// any of that line's work; a stop ends with every line before it complete, as line by line.
template <class Luminance>
bool encodeGroups(const YjkJob& job, Luminance luminance, std::array<ErrorRow, 2>& rows,
                  std::vector<std::int16_t>& deferredY, const ProgressCallback& progress) {
    const std::int32_t groups = (job.width + 3) / 4;
    for (std::int32_t y = 0; y < job.lines; y += 2) {
        if (!keepGoingAt(progress, y, job.lines)) {
            return false;
        }
        const bool lowerLine = y + 1 < job.lines;
        // The upper line runs two groups ahead, then both go together.
        std::int32_t upper = 0;
        for (; upper < std::min(2, groups); ++upper) {
            encodeGroup(job, luminance, y, upper, rows, deferredY);
        }
        if (!lowerLine) {
            for (; upper < groups; ++upper) {
                encodeGroup(job, luminance, y, upper, rows, deferredY);
            }
            continue;
        }
        if (!keepGoingAt(progress, y + 1, job.lines)) {
            for (; upper < groups; ++upper) {
                encodeGroup(job, luminance, y, upper, rows, deferredY);
            }
            return false;
        }
        for (; upper < groups; ++upper) {
            encodeGroupPair(job, luminance, y, upper, rows, deferredY);
        }
        for (std::int32_t lower = std::max(0, groups - 2); lower < groups; ++lower) {
            encodeGroup(job, luminance, y + 1, lower, rows, deferredY);
        }
    }
    return true;
}

#if TARVELO_X86_VECTORS
/// The first pass of the error-correction algorithm with the search built in: one function for
/// the vector units, everything it calls folded into it.
__attribute__((target("avx2"), flatten)) bool
encodeGroupsErrorCorrectionAvx2(const YjkJob& job, std::array<ErrorRow, 2>& rows,
                                std::vector<std::int16_t>& deferredY,
                                const ProgressCallback& progress) {
    return encodeGroups(job, ErrorCorrectionAvx2{}, rows, deferredY, progress);
}
#endif

/// The first pass: J, K and Y of every group, and the colour error carried on.
bool firstPass(const YjkJob& job, NaturalImageAlgorithm algorithm, std::array<ErrorRow, 2>& rows,
               std::vector<std::int16_t>& deferredY, const ProgressCallback& progress) {
#if TARVELO_X86_VECTORS
    if (algorithm == NaturalImageAlgorithm::ErrorCorrection && vectorUnits().avx2) {
        return encodeGroupsErrorCorrectionAvx2(job, rows, deferredY, progress);
    }
#endif
    static_cast<void>(algorithm);
    return encodeGroups(job, ChosenLuminance{job.luminance}, rows, deferredY, progress);
}

/// What the second pass does with a luminance 0..255: the Y bits it stores and the error it
/// carries on (scaled, cut off). A pass over a screen asks this tens of thousands of times of
/// only 256 values, so they are worked out once.
struct YPlacement {
    std::array<std::uint8_t, 256> bits{};
    std::array<std::int64_t, 256> error{};

    explicit YPlacement(const YjkJob& job) {
        for (int luminance = 0; luminance < 256; ++luminance) {
            const int quantised = quantiseY(job.bits, luminance);
            const auto i = static_cast<std::size_t>(luminance);
            bits[i] = static_cast<std::uint8_t>(quantised);
            error[i] = cutOff(job, scaledError(luminance - quantised, job.scale));
        }
    }
};

/// The second pass with diffusion: quantises every deferred Y in picture order and carries
/// the rounding error (scaled, cut off) in full to the dot on the right and the dot below. A
/// deferred Y takes what comes from above into its 16-bit entry, saturating, before the line
/// below is placed; what comes from the left is added as that dot is placed. Clamping the sum
/// to 0..255 then gives what saturating it to 16 bits first and clamping after would give.
bool placeDeferredY(const YjkJob& job, std::vector<std::int16_t>& deferredY,
                    const ProgressCallback& progress) {
    const YPlacement placement(job);
    const auto width = static_cast<std::size_t>(job.width);
    for (std::int32_t y = 0; y < job.lines; ++y) {
        if (!keepGoingAt(progress, y, job.lines)) {
            return false;
        }
        const std::size_t start = dotIndex(job, y, 0);
        const bool lineBelow = y + 1 < job.lines;
        std::int64_t fromLeft = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t n = start + x;
            const auto luminance =
                static_cast<std::size_t>(std::clamp<std::int64_t>(deferredY[n] + fromLeft, 0, 255));
            const int value = job.output[n] | placement.bits[luminance];
            job.output[n] = static_cast<std::uint8_t>(value == 0 ? job.bits.zeroSubstitute : value);
            const std::int64_t error = placement.error[luminance];
            if (lineBelow) {
                deferredY[n + width] =
                    static_cast<std::int16_t>(clampTo16(deferredY[n + width] + error));
            }
            fromLeft = error;
        }
    }
    return true;
}

} // namespace

bool encodeYjk(std::span<const RgbPixel> picture, std::int32_t width, std::int32_t lines,
               std::span<std::uint8_t> output, const ConversionSettings& settings,
               const ProgressCallback& progress) {
    const std::optional<YBits> bits = yBitsFor(settings);
    // The last group of a line reaches four columns past its start; keep that within int.
    const bool widthFits = width >= 0 && width <= std::numeric_limits<std::int32_t>::max() - 8;
    if (!widthFits || lines < 0 || !bits || settings.naturalImageAlgorithm > 4) {
        return false;
    }
    const std::size_t dots = static_cast<std::size_t>(width) * static_cast<std::size_t>(lines);
    if (picture.size() < dots || output.size() < dots) {
        return false;
    }
    if (dots == 0) {
        return true;
    }
    const YjkJob job{
        picture,
        output,
        width,
        lines,
        *bits,
        luminanceFunction(static_cast<NaturalImageAlgorithm>(settings.naturalImageAlgorithm)),
        ditherMatrixFor(settings.ditherPattern),
        diffusionScaleOf(settings),
        std::int64_t{settings.cutOffError},
        settings.jkRecalc != 0};
    // Two rows of carried colour error, each with room for what the last group pushes right;
    // with diffusion, the Y of every dot waits in `deferredY` for the second pass.
    std::array<ErrorRow, 2> rows;
    std::vector<std::int16_t> deferredY;
    try {
        const auto rowLength = static_cast<std::size_t>(width) + 5;
        rows = {ErrorRow(rowLength), ErrorRow(rowLength)};
        deferredY.resize(job.scale != 0 ? dots : 0);
    } catch (const std::bad_alloc&) {
        // A working buffer the machine cannot give: refused before anything is written.
        return false;
    }
    if (!firstPass(job, static_cast<NaturalImageAlgorithm>(settings.naturalImageAlgorithm), rows,
                   deferredY, progress)) {
        return false;
    }
    rows = {};
    return job.scale == 0 || placeDeferredY(job, deferredY, progress);
}

} // namespace tarvelo
