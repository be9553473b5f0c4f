#include "engine/PerceptualYjk.h"

#include "engine/LinearDiffusion.h"
#include "engine/Oklab.h"
#include "engine/YjkDecode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace tarvelo {

namespace {

// A candidate is judged mostly by how the group's mean colour compares with the targets' mean
// (the eye merges the four dots) and a quarter by the dots one by one.
constexpr float DotShare = 0.25f;
// YJK mixes any colour from its four dots' luminances and one colour difference, so the error
// carried to a dot may run beyond black and white, as with SCREEN8's full cube.
constexpr float TargetMargin = 0.5f;
// A tenth of each dot's error is let go: it calms the noise of the dither, which the eye sees
// more than the small loss of faithfulness in broad areas.
constexpr float ErrorShare = 0.9f;

/// Linear light of each 5-bit channel value as the MSX2+ shows it.
using FiveBitLight = std::array<float, 32>;

FiveBitLight fiveBitLight() {
    FiveBitLight values{};
    for (std::size_t v = 0; v < values.size(); ++v) {
        values[v] = linearOf8Bit()[fiveBitsTo8(static_cast<int>(v))];
    }
    return values;
}

LinearRgb lightOf(const YjkDot& dot, const FiveBitLight& light) {
    return {light[static_cast<std::size_t>(dot.red)], light[static_cast<std::size_t>(dot.green)],
            light[static_cast<std::size_t>(dot.blue)]};
}

/// Rounded to the nearest whole number, halves away from zero.
int roundedToInt(float value) {
    return static_cast<int>(value < 0 ? value - 0.5f : value + 0.5f);
}

/// OKLab in 16-bit steps of 1/16384: six bytes instead of twelve, so that the whole table of
/// 32768 colours (192 KiB) stays in the processor's cache while the search hops about in it.
struct PackedLab {
    std::int16_t l = 0;
    std::int16_t a = 0;
    std::int16_t b = 0;
};
constexpr float PackedLabStep = 1.0f / 16384;

Oklab unpacked(const PackedLab& lab) {
    return {static_cast<float>(lab.l) * PackedLabStep, static_cast<float>(lab.a) * PackedLabStep,
            static_cast<float>(lab.b) * PackedLabStep};
}

/// OKLab of what the MSX2+ shows for every 5-bit red, green and blue (red x 1024 + green x 32 +
/// blue), worked out once: the search looks up hundreds of them for every group.
const std::vector<PackedLab>& shownLabs() {
    static const std::vector<PackedLab> table = [] {
        std::vector<PackedLab> labs(32 * 32 * 32);
        const auto step = [](float value) {
            return static_cast<std::int16_t>(roundedToInt(value / PackedLabStep));
        };
        const FiveBitLight light = fiveBitLight();
        for (int n = 0; n < 32 * 32 * 32; ++n) {
            const Oklab lab = oklabOf(lightOf(YjkDot{n >> 10, (n >> 5) & 31, n & 31}, light));
            labs[static_cast<std::size_t>(n)] = {step(lab.l), step(lab.a), step(lab.b)};
        }
        return labs;
    }();
    return table;
}

/// Which luminances a mode stores and what a byte of 0 becomes.
struct YjkMode {
    int yStep = 1;            // SCREEN12 stores every Y 0..31, SCREEN10/11 only the even ones
    int yShift = 3;           // where Y / yStep sits in the byte: Y x 8 or (Y / 2) x 16
    std::optional<int> zeroY; // with `zeroMode`: the Y a byte of 0 is shown with instead
    std::uint8_t zeroByte = 0;
};

std::optional<YjkMode> yjkModeFor(const ConversionSettings& settings) {
    const bool substitute = settings.zeroMode != 0;
    switch (settings.mode()) {
    case ScreenMode::Screen10_11:
        // Y in bits 7..4; bit 3 is the attribute bit, 0 = YJK colour. The substitute byte 16
        // is shown as Y 2.
        return YjkMode{2, 4, substitute ? std::optional<int>(2) : std::nullopt, 16};
    case ScreenMode::Screen12:
        return YjkMode{1, 3, substitute ? std::optional<int>(1) : std::nullopt, 8};
    case ScreenMode::Screen5:
    case ScreenMode::Screen7:
    case ScreenMode::Screen8:
        break;
    }
    return std::nullopt;
}

/// The low three bits of the group's four bytes: K bits 2..0, K bits 5..3, J bits 2..0,
/// J bits 5..3, J and K being 6-bit two's complement.
std::array<std::uint8_t, 4> lowBitsOf(int j, int k) {
    return {static_cast<std::uint8_t>(k & 7), static_cast<std::uint8_t>((k >> 3) & 7),
            static_cast<std::uint8_t>(j & 7), static_cast<std::uint8_t>((j >> 3) & 7)};
}

/// A dot to encode: its target in linear light and in OKLab, and what its encoded (sRGB) value
/// says of its YJK components: J and K as differences from the luminance, 5-bit units.
struct Target {
    LinearRgb linear;
    Oklab lab;
    float weight = 0; // `chromaWeight` of lab
    float j = 0;      // red - luminance
    float k = 0;      // green - luminance
    int centreY = 0;  // the luminance B/2 + R/4 + G/8, rounded to a Y the mode stores
    int lowerY = 0;   // the stored Y just below the luminance
};

Target targetOf(const LinearRgb& linear, int yStep) {
    Target target;
    target.linear = linear;
    target.lab = oklabOf(linear);
    target.weight = chromaWeight(target.lab);
    constexpr float toFiveBits = 31.0f / 255;
    const float red = encoded8BitOf(linear.red) * toFiveBits;
    const float green = encoded8BitOf(linear.green) * toFiveBits;
    const float blue = encoded8BitOf(linear.blue) * toFiveBits;
    // The YJK decode keeps B/2 + R/4 + G/8 of the shown dot equal to its Y.
    const float luminance = blue / 2 + red / 4 + green / 8;
    target.j = red - luminance;
    target.k = green - luminance;
    target.centreY = roundedToInt(luminance / static_cast<float>(yStep)) * yStep;
    target.lowerY = static_cast<int>(luminance / static_cast<float>(yStep)) * yStep;
    return target;
}

/// The best stored Y for one dot under J and K, the dot shown, and how far it is from the
/// target.
struct DotChoice {
    int y = 0;
    float distance = std::numeric_limits<float>::infinity();
    YjkDot shown;
};

/// How many luminances `bestY` tries: two while J and K are searched (enough to tell the
/// candidates apart), three for the dot's final choice.
enum class YTries { Two, Three };

class GroupSearch {
public:
    explicit GroupSearch(const YjkMode& mode)
        : m_mode(mode), m_labs(shownLabs()), m_light(fiveBitLight()) {}

    LinearRgb lightOf(const YjkDot& dot) const { return tarvelo::lightOf(dot, m_light); }

    /// Y of a dot nearest its target under J and K: the stored Ys just below and above the
    /// target's luminance, or the one nearest it and its neighbours on either side. `lowBitsZero`:
    /// the dot's byte holds no J or K bits, so a Y of 0 would make it 0.
    DotChoice bestY(const Target& target, bool lowBitsZero, int j, int k, YTries tries) const {
        const int step = m_mode.yStep;
        const bool two = tries == YTries::Two;
        const int first = two ? target.lowerY : std::max(target.centreY - step, 0);
        const int last = std::min(two ? target.lowerY + step : target.centreY + step, 31);
        DotChoice best;
        for (int y = first; y <= last; y += step) {
            // A byte of 0 is stored as the substitute and shown with its Y.
            const int shownY = y == 0 && lowBitsZero && m_mode.zeroY ? *m_mode.zeroY : y;
            const YjkDot dot = decodeYjkDot(shownY, j, k);
            const float distance = seenDistance(
                target.lab, target.weight,
                unpacked(
                    m_labs[static_cast<std::size_t>(dot.red << 10 | dot.green << 5 | dot.blue)]));
            if (distance < best.distance) {
                best = {y, distance, dot};
            }
        }
        return best;
    }

    /// J and K for the group: the mean colour difference of its targets or one of its neighbours
    /// one step away (further reaches find candidates whose dots are each a little nearer but
    /// whose group drifts in colour).
    /// Each candidate gives every dot its best Y and is judged by the distance of the mean
    /// light of the four dots from that of the targets, plus a share of the dots' own distances.
    std::array<int, 2> bestColourDifference(const std::array<Target, 4>& targets) const {
        float sumJ = 0;
        float sumK = 0;
        LinearRgb sum;
        for (const Target& t : targets) {
            sumJ += t.j;
            sumK += t.k;
            sum = {sum.red + t.linear.red, sum.green + t.linear.green, sum.blue + t.linear.blue};
        }
        const Oklab meanLab = oklabOf({sum.red / 4, sum.green / 4, sum.blue / 4});
        const float meanWeight = chromaWeight(meanLab);
        const int meanJ = std::clamp(roundedToInt(sumJ / 4), -32, 31);
        const int meanK = std::clamp(roundedToInt(sumK / 4), -32, 31);
        const auto cost = [&](int j, int k) {
            if (j < -32 || j > 31 || k < -32 || k > 31) {
                return std::numeric_limits<float>::infinity();
            }
            float dotCost = 0;
            LinearRgb shown;
            const std::array<std::uint8_t, 4> lowBits = lowBitsOf(j, k);
            for (std::size_t position = 0; position < 4; ++position) {
                const DotChoice choice =
                    bestY(targets[position], lowBits[position] == 0, j, k, YTries::Two);
                dotCost += choice.distance;
                const LinearRgb c = lightOf(choice.shown);
                shown = {shown.red + c.red, shown.green + c.green, shown.blue + c.blue};
            }
            const Oklab shownLab = oklabOf({shown.red / 4, shown.green / 4, shown.blue / 4});
            return 4 * seenDistance(meanLab, meanWeight, shownLab) + DotShare * dotCost;
        };
        // The mean and its four neighbours along J and K, then the corner between the better
        // neighbour of each: as good as all nine around the mean, for two thirds of the work.
        std::array<int, 2> best{meanJ, meanK};
        float bestCost = cost(meanJ, meanK);
        const auto tryCandidate = [&](int j, int k) {
            const float c = cost(j, k);
            if (c < bestCost) {
                bestCost = c;
                best = {j, k};
            }
            return c;
        };
        const int stepJ = tryCandidate(meanJ - 1, meanK) < tryCandidate(meanJ + 1, meanK) ? -1 : 1;
        const int stepK = tryCandidate(meanJ, meanK - 1) < tryCandidate(meanJ, meanK + 1) ? -1 : 1;
        tryCandidate(meanJ + stepJ, meanK + stepK);
        return best;
    }

private:
    YjkMode m_mode;
    const std::vector<PackedLab>& m_labs;
    FiveBitLight m_light;
};

LinearRgb withCarried(const LinearRgb& source, const LinearRgb& carried) {
    return carriedTarget(source, carried, TargetMargin);
}

struct YjkJob {
    std::span<const LinearRgb> source;
    std::span<std::uint8_t> output;
    std::size_t width = 0;
    YjkMode mode;
    bool diffuse = true;
};

/// Encodes the group starting at column x of line y; `current` and `next` hold the carried
/// error of this line and the next, one spare entry at each end (column c at c + 1).
void encodeGroup(const YjkJob& job, const GroupSearch& search, std::size_t y, std::size_t x,
                 bool leftToRight, std::vector<LinearRgb>& current, std::vector<LinearRgb>& next) {
    const std::size_t line = y * job.width;
    std::array<Target, 4> targets;
    for (std::size_t d = 0; d < 4; ++d) {
        targets[d] =
            targetOf(withCarried(job.source[line + x + d], current[x + d + 1]), job.mode.yStep);
    }
    const auto [j, k] = search.bestColourDifference(targets);
    const std::array<std::uint8_t, 4> lowBits = lowBitsOf(j, k);
    for (std::size_t step = 0; step < 4; ++step) {
        // J and K are shared by the four dots of a group; Y is per dot, chosen in the order the
        // line is walked so that each dot sees the error of the one before.
        const std::size_t d = leftToRight ? step : 3 - step;
        const std::size_t column = x + d;
        // The first dot has had no error from the group yet: its target is the one searched with.
        const Target target =
            job.diffuse && step > 0
                ? targetOf(withCarried(job.source[line + column], current[column + 1]),
                           job.mode.yStep)
                : targets[d];
        const DotChoice choice = search.bestY(target, lowBits[d] == 0, j, k, YTries::Three);
        const int value = (choice.y / job.mode.yStep) << job.mode.yShift | lowBits[d];
        job.output[line + column] =
            value == 0 && job.mode.zeroY ? job.mode.zeroByte : static_cast<std::uint8_t>(value);
        if (!job.diffuse) {
            continue;
        }
        const LinearRgb shown = search.lightOf(choice.shown);
        const LinearRgb error{(target.linear.red - shown.red) * ErrorShare,
                              (target.linear.green - shown.green) * ErrorShare,
                              (target.linear.blue - shown.blue) * ErrorShare};
        spreadError(error, column, leftToRight, current, next);
    }
}

} // namespace

bool encodePerceptualYjk(std::span<const RgbPixel> picture, std::int32_t width, std::int32_t lines,
                         std::span<std::uint8_t> output, const ConversionSettings& settings,
                         const ProgressCallback& progress) {
    const std::optional<YjkMode> mode = yjkModeFor(settings);
    if (!mode || width < 0 || lines < 0 || width % 4 != 0) {
        return false;
    }
    const std::size_t dots = static_cast<std::size_t>(width) * static_cast<std::size_t>(lines);
    if (picture.size() < dots || output.size() < dots) {
        return false;
    }
    const auto w = static_cast<std::size_t>(width);
    std::vector<LinearRgb> source;
    std::vector<LinearRgb> current;
    std::vector<LinearRgb> next;
    std::vector<std::uint8_t> encoded;
    try {
        source.resize(dots);
        current.resize(w + 2);
        next.resize(w + 2);
        encoded.resize(dots);
        shownLabs();
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t n = 0; n < dots; ++n) {
        source[n] = linearOf(redOf(picture[n]), greenOf(picture[n]), blueOf(picture[n]));
    }
    const YjkJob job{source, encoded, w, *mode, settings.errorDiffusion != 0};
    const GroupSearch search(*mode);
    for (std::int32_t y = 0; y < lines; ++y) {
        if (progress && !progress(static_cast<std::int32_t>(std::int64_t{y} * 100 / lines))) {
            return false;
        }
        // Serpentine, group by group: odd lines run right to left.
        const bool leftToRight = y % 2 == 0;
        std::fill(next.begin(), next.end(), LinearRgb{});
        for (std::size_t g = 0; g < w / 4; ++g) {
            const std::size_t x = (leftToRight ? g : w / 4 - 1 - g) * 4;
            encodeGroup(job, search, static_cast<std::size_t>(y), x, leftToRight, current, next);
        }
        std::swap(current, next);
    }
    std::copy(encoded.begin(), encoded.end(), output.begin());
    return true;
}

} // namespace tarvelo
