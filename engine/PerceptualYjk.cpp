#include "engine/PerceptualYjk.h"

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

// How far the J and K search reaches from the group's mean colour difference, in 6-bit steps.
// Further reaches find candidates whose dots are each a little nearer but whose group drifts
// in colour; one step either way is where the seen result is best.
constexpr int SearchReach = 1;
// A candidate is judged mostly by how the group's mean colour compares with the targets' mean
// (the eye merges the four dots) and a quarter by the dots one by one.
constexpr float DotShare = 0.25f;
// YJK mixes any colour from its four dots' luminances and one colour difference, so the error
// carried to a dot may run beyond black and white, as with SCREEN8's full cube.
constexpr float TargetMargin = 0.5f;

/// What the MSX2+ shows for a decoded dot, for every 5-bit red, green and blue.
struct ShownColour {
    LinearRgb linear;
    Oklab lab;
};

const std::vector<ShownColour>& shownColours() {
    static const std::vector<ShownColour> table = [] {
        std::vector<ShownColour> colours(32 * 32 * 32);
        for (int n = 0; n < 32 * 32 * 32; ++n) {
            const RgbPixel rgb = rgbOfYjkDot({n >> 10, (n >> 5) & 31, n & 31});
            ShownColour& colour = colours[static_cast<std::size_t>(n)];
            colour.linear = linearOf(redOf(rgb), greenOf(rgb), blueOf(rgb));
            colour.lab = oklabOf(colour.linear);
        }
        return colours;
    }();
    return table;
}

/// Which luminances a mode stores and what a byte of 0 becomes.
struct YjkMode {
    int yStep = 1;            // SCREEN12 stores every Y 0..31, SCREEN10/11 only the even ones
    int yShift = 3;           // where Y / yStep sits in the byte
    std::optional<int> zeroY; // with `zeroMode`: the Y a byte of 0 is shown with instead
    std::uint8_t zeroByte = 0;
};

std::optional<YjkMode> yjkModeFor(const ConversionSettings& settings) {
    const bool substitute = settings.zeroMode != 0;
    switch (settings.mode()) {
    case ScreenMode::Screen10_11:
        // Y in bits 7..4; bit 3 is the attribute bit, 0 = YJK colour. The substitute byte 16
        // is shown as Y 2.
        return YjkMode{2, 3, substitute ? std::optional<int>(2) : std::nullopt, 16};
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

/// A dot to encode: its target in linear light, in OKLab and as 5-bit encoded channels.
struct Target {
    LinearRgb linear;
    Oklab lab;
    float weight = 0; // `chromaWeight` of lab
    float red = 0;    // 0..31
    float green = 0;
    float blue = 0;
};

Target targetOf(const LinearRgb& linear) {
    Target target;
    target.linear = linear;
    target.lab = oklabOf(linear);
    target.weight = chromaWeight(target.lab);
    constexpr float toFiveBits = 31.0f / 255;
    target.red = encoded8BitOf(linear.red) * toFiveBits;
    target.green = encoded8BitOf(linear.green) * toFiveBits;
    target.blue = encoded8BitOf(linear.blue) * toFiveBits;
    return target;
}

/// The best stored Y for one dot under J and K, and how far its colour is from the target.
struct DotChoice {
    int y = 0;
    float distance = std::numeric_limits<float>::infinity();
    const ShownColour* shown = nullptr;
};

class GroupSearch {
public:
    explicit GroupSearch(const YjkMode& mode) : m_mode(mode), m_colours(shownColours()) {}

    /// Y of the dot at `position` (0..3 in the group) nearest its target under J and K: the
    /// luminance the target has (the YJK decode keeps B/2 + R/4 + G/8 equal to Y) and its
    /// neighbours are tried.
    DotChoice bestY(const Target& target, int position, int j, int k) const {
        const float luminance = target.blue / 2 + target.red / 4 + target.green / 8;
        const int step = m_mode.yStep;
        const int centre =
            static_cast<int>(std::lround(luminance / static_cast<float>(step))) * step;
        const bool lowBitsZero = lowBitsOf(j, k)[static_cast<std::size_t>(position)] == 0;
        DotChoice best;
        for (int y = centre - step; y <= centre + step; y += step) {
            if (y < 0 || y > 31) {
                continue;
            }
            // A byte of 0 is stored as the substitute and shown with its Y.
            const int shownY = y == 0 && lowBitsZero && m_mode.zeroY ? *m_mode.zeroY : y;
            const YjkDot dot = decodeYjkDot(shownY, j, k);
            const ShownColour& colour =
                m_colours[static_cast<std::size_t>(dot.red << 10 | dot.green << 5 | dot.blue)];
            const float distance = seenDistance(target.lab, target.weight, colour.lab);
            if (distance < best.distance) {
                best = {y, distance, &colour};
            }
        }
        return best;
    }

    /// J and K for the group: the mean colour difference of its targets and its neighbours.
    /// Each candidate gives every dot its best Y and is judged by the distance of the mean
    /// light of the four dots from that of the targets, plus a share of the dots' own distances.
    std::array<int, 2> bestColourDifference(const std::array<Target, 4>& targets) const {
        float sumJ = 0;
        float sumK = 0;
        LinearRgb sum;
        for (const Target& t : targets) {
            const float luminance = t.blue / 2 + t.red / 4 + t.green / 8;
            sumJ += t.red - luminance;
            sumK += t.green - luminance;
            sum = {sum.red + t.linear.red, sum.green + t.linear.green, sum.blue + t.linear.blue};
        }
        const Oklab meanLab = oklabOf({sum.red / 4, sum.green / 4, sum.blue / 4});
        const float meanWeight = chromaWeight(meanLab);
        const int meanJ = std::clamp(static_cast<int>(std::lround(sumJ / 4)), -32, 31);
        const int meanK = std::clamp(static_cast<int>(std::lround(sumK / 4)), -32, 31);
        std::array<int, 2> best{meanJ, meanK};
        float bestCost = std::numeric_limits<float>::infinity();
        for (int j = std::max(meanJ - SearchReach, -32); j <= std::min(meanJ + SearchReach, 31);
             ++j) {
            for (int k = std::max(meanK - SearchReach, -32); k <= std::min(meanK + SearchReach, 31);
                 ++k) {
                float dotCost = 0;
                LinearRgb shown;
                for (std::size_t position = 0; position < 4; ++position) {
                    const DotChoice choice =
                        bestY(targets[position], static_cast<int>(position), j, k);
                    dotCost += choice.distance;
                    const LinearRgb& c = choice.shown->linear;
                    shown = {shown.red + c.red, shown.green + c.green, shown.blue + c.blue};
                }
                const Oklab shownLab = oklabOf({shown.red / 4, shown.green / 4, shown.blue / 4});
                const float cost =
                    4 * seenDistance(meanLab, meanWeight, shownLab) + DotShare * dotCost;
                if (cost < bestCost) {
                    bestCost = cost;
                    best = {j, k};
                }
            }
        }
        return best;
    }

private:
    YjkMode m_mode;
    const std::vector<ShownColour>& m_colours;
};

void addScaled(LinearRgb& to, const LinearRgb& error, float weight) {
    to.red += error.red * weight;
    to.green += error.green * weight;
    to.blue += error.blue * weight;
}

LinearRgb withCarried(const LinearRgb& source, const LinearRgb& carried) {
    const auto bounded = [](float value) {
        return std::clamp(value, -TargetMargin, 1 + TargetMargin);
    };
    return {bounded(source.red + carried.red), bounded(source.green + carried.green),
            bounded(source.blue + carried.blue)};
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
        targets[d] = targetOf(withCarried(job.source[line + x + d], current[x + d + 1]));
    }
    const auto [j, k] = search.bestColourDifference(targets);
    const std::array<std::uint8_t, 4> lowBits = lowBitsOf(j, k);
    for (std::size_t step = 0; step < 4; ++step) {
        // J and K are shared by the four dots of a group; Y is per dot, chosen in the order the
        // line is walked so that each dot sees the error of the one before.
        const std::size_t d = leftToRight ? step : 3 - step;
        const std::size_t column = x + d;
        const Target target =
            job.diffuse ? targetOf(withCarried(job.source[line + column], current[column + 1]))
                        : targets[d];
        const DotChoice choice = search.bestY(target, static_cast<int>(d), j, k);
        const int value = (choice.y / job.mode.yStep) << (job.mode.yStep == 2 ? 4 : 3) | lowBits[d];
        job.output[line + column] =
            value == 0 && job.mode.zeroY ? job.mode.zeroByte : static_cast<std::uint8_t>(value);
        if (!job.diffuse) {
            continue;
        }
        const LinearRgb& shown = choice.shown->linear;
        const LinearRgb error{target.linear.red - shown.red, target.linear.green - shown.green,
                              target.linear.blue - shown.blue};
        const std::size_t ahead = leftToRight ? column + 2 : column;
        const std::size_t behind = leftToRight ? column : column + 2;
        addScaled(current[ahead], error, 7.0f / 16);
        addScaled(next[behind], error, 3.0f / 16);
        addScaled(next[column + 1], error, 5.0f / 16);
        addScaled(next[ahead], error, 1.0f / 16);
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
        shownColours();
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
