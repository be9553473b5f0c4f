#include "engine/PerceptualPalette.h"

#include "engine/ColourLevels.h"
#include "engine/Oklab.h"
#include "engine/PerceptualDither.h"
#include "engine/QualityMetrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace tarvelo {

namespace {

/// A colour of the picture (the mean of the dots of one 15-bit bin) and its number of dots.
struct WeightedPoint {
    Oklab lab;
    double weight = 0;
};

/// The 512 colours of the MSX2 palette, red level x 64 + green level x 8 + blue level.
const std::array<DotColour, 512>& paletteGrid() {
    static const std::array<DotColour, 512> grid = [] {
        std::array<DotColour, 512> colours{};
        for (int n = 0; n < 512; ++n) {
            colours[static_cast<std::size_t>(n)] =
                dotColourOf(levelsToRgb(n >> 6, (n >> 3) & 7, n & 7), 0);
        }
        return colours;
    }();
    return grid;
}

std::size_t gridIndexOf(RgbPixel colour) {
    return static_cast<std::size_t>(levelOf8Bit(redOf(colour)) * 64 +
                                    levelOf8Bit(greenOf(colour)) * 8 + levelOf8Bit(blueOf(colour)));
}

/// The picture's colours gathered into bins of 5 bits a channel, each bin at the mean light of
/// its dots: a photo has a few thousand, which clusters as well as its 54,272 dots and faster.
std::vector<WeightedPoint> colourPoints(std::span<const RgbPixel> picture, bool leaveOutZero,
                                        RgbPixel zeroColor) {
    constexpr std::size_t Bins = 32768;
    std::vector<std::uint32_t> counts(Bins);
    std::vector<LinearRgb> sums(Bins);
    for (const RgbPixel dot : picture) {
        if (leaveOutZero && dot == zeroColor) {
            continue;
        }
        const auto bin = static_cast<std::size_t>((redOf(dot) >> 3) << 10 |
                                                  (greenOf(dot) >> 3) << 5 | (blueOf(dot) >> 3));
        const LinearRgb linear = linearOf(redOf(dot), greenOf(dot), blueOf(dot));
        ++counts[bin];
        sums[bin].red += linear.red;
        sums[bin].green += linear.green;
        sums[bin].blue += linear.blue;
    }
    std::vector<WeightedPoint> points;
    for (std::size_t bin = 0; bin < Bins; ++bin) {
        if (counts[bin] == 0) {
            continue;
        }
        const float n = static_cast<float>(counts[bin]);
        points.push_back({oklabOf({sums[bin].red / n, sums[bin].green / n, sums[bin].blue / n}),
                          static_cast<double>(counts[bin])});
    }
    return points;
}

struct Clusters {
    std::vector<Oklab> centres; // the fixed colours first, then the free centres
    std::vector<double> weights;
};

/// The centres of one round, channel by channel: the distances to all of them are worked out
/// in one loop without a branch, which the compiler runs on several centres at once. A palette
/// has at most 16 entries.
class CentreTable {
public:
    static constexpr std::size_t Most = 16;

    explicit CentreTable(const std::vector<Oklab>& centres)
        : m_count(std::min(centres.size(), Most)) {
        for (std::size_t c = 0; c < m_count; ++c) {
            m_l[c] = centres[c].l;
            m_a[c] = centres[c].a;
            m_b[c] = centres[c].b;
        }
    }

    /// The first of the centres nearest `lab` (as `squaredDistance` measures).
    std::size_t nearest(const Oklab& lab) const {
        std::array<float, Most> distances{};
        for (std::size_t c = 0; c < Most; ++c) {
            const float dl = m_l[c] - lab.l;
            const float da = m_a[c] - lab.a;
            const float db = m_b[c] - lab.b;
            distances[c] = dl * dl + da * da + db * db;
        }
        std::size_t best = 0;
        for (std::size_t c = 1; c < m_count; ++c) {
            if (distances[c] < distances[best]) {
                best = c;
            }
        }
        return best;
    }

private:
    std::size_t m_count = 0;
    std::array<float, Most> m_l{};
    std::array<float, Most> m_a{};
    std::array<float, Most> m_b{};
};

/// Seeds the free centres as k-means++ does, but without chance: each new centre is the
/// picture colour with the greatest weight times squared distance from the centres so far (the
/// fixed colours count as centres). The same picture always gets the same palette, and the
/// seeds reach out to the picture's extremes, which error diffusion needs to mix from.
void seedCentres(const std::vector<WeightedPoint>& points, std::vector<Oklab>& centres,
                 std::size_t wanted) {
    std::vector<double> nearest(points.size(), 1.0);
    std::size_t measured = 0;
    while (centres.size() < wanted) {
        if (measured == 0 && !centres.empty()) {
            std::fill(nearest.begin(), nearest.end(), std::numeric_limits<double>::infinity());
        }
        for (std::size_t p = 0; p < points.size(); ++p) {
            for (std::size_t c = measured; c < centres.size(); ++c) {
                nearest[p] = std::min(
                    nearest[p], static_cast<double>(squaredDistance(points[p].lab, centres[c])));
            }
        }
        measured = centres.size();
        std::size_t pick = 0;
        double most = -1;
        for (std::size_t p = 0; p < points.size(); ++p) {
            const double score = points[p].weight * nearest[p];
            if (score > most) {
                most = score;
                pick = p;
            }
        }
        centres.push_back(points[pick].lab);
    }
}

/// Lloyd's iterations; the first `fixed` centres stay where they are.
Clusters kMeans(const std::vector<WeightedPoint>& points, std::vector<Oklab> centres,
                std::size_t fixed, std::size_t wanted) {
    constexpr int Iterations = 16;
    seedCentres(points, centres, wanted);
    std::vector<std::size_t> owner(points.size(), wanted);
    Clusters clusters;
    for (int iteration = 0; iteration < Iterations; ++iteration) {
        bool moved = false;
        const CentreTable table(centres);
        for (std::size_t p = 0; p < points.size(); ++p) {
            const std::size_t c = table.nearest(points[p].lab);
            moved = moved || c != owner[p];
            owner[p] = c;
        }
        std::vector<double> weight(wanted);
        std::vector<std::array<double, 3>> sum(wanted);
        for (std::size_t p = 0; p < points.size(); ++p) {
            const double w = points[p].weight;
            weight[owner[p]] += w;
            sum[owner[p]][0] += w * points[p].lab.l;
            sum[owner[p]][1] += w * points[p].lab.a;
            sum[owner[p]][2] += w * points[p].lab.b;
        }
        for (std::size_t c = fixed; c < wanted; ++c) {
            if (weight[c] > 0) {
                centres[c] = {static_cast<float>(sum[c][0] / weight[c]),
                              static_cast<float>(sum[c][1] / weight[c]),
                              static_cast<float>(sum[c][2] / weight[c])};
            }
        }
        clusters.weights = weight;
        if (!moved) {
            break;
        }
    }
    clusters.centres = std::move(centres);
    return clusters;
}

/// Each free centre, heaviest first, takes the nearest MSX colour that no fixed colour and no
/// earlier centre has taken.
std::vector<RgbPixel> snapToGrid(const std::vector<Oklab>& centres,
                                 const std::vector<double>& weights,
                                 std::span<const RgbPixel> fixedColours) {
    const std::array<DotColour, 512>& grid = paletteGrid();
    std::array<bool, 512> taken{};
    for (const RgbPixel colour : fixedColours) {
        taken[gridIndexOf(colour)] = true;
    }
    std::vector<std::size_t> order(centres.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&weights](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    std::vector<RgbPixel> chosen(centres.size());
    for (const std::size_t c : order) {
        const float weight = chromaWeight(centres[c]);
        std::size_t best = 0;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (std::size_t g = 0; g < grid.size(); ++g) {
            const float distance = seenDistance(centres[c], weight, grid[g].lab);
            if (!taken[g] && distance < bestDistance) {
                bestDistance = distance;
                best = g;
            }
        }
        taken[best] = true;
        chosen[c] = grid[best].rgb;
    }
    return chosen;
}

/// The source in linear light and as the eye sees it, for judging trial palettes.
struct SeenSource {
    std::int32_t width = 0;
    std::int32_t lines = 0;
    bool diffuse = true;
    std::vector<LinearRgb> linear;
    std::vector<Oklab> seen;
    /// How much each dot counts (in `red`): the share of its source dots that are not the zero
    /// colour left out of the choice, whose dots the palette is not chosen for.
    std::vector<LinearRgb> counted;
};

/// Dithers the source with `colours` and measures how far it stays from the source once both
/// are blurred as the eye blurs them: the summed distance in OKLab, tints weighed as on a grey.
double seenError(const SeenSource& source, std::span<const RgbPixel> colours) {
    std::vector<DotColour> candidates;
    for (const RgbPixel colour : colours) {
        candidates.push_back(dotColourOf(colour, 0));
    }
    const DotColourSet set = DotColourSet::forColours(std::move(candidates));
    std::vector<std::uint8_t> chosen(source.linear.size());
    ditherInLinearLight(source.linear, source.width, source.lines, set, source.diffuse, {}, chosen);
    std::vector<LinearRgb> shown(chosen.size());
    for (std::size_t n = 0; n < shown.size(); ++n) {
        shown[n] = set.colours()[chosen[n]].linear;
    }
    blurLikeTheEye(shown, source.width, source.lines);
    double sum = 0;
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const Oklab& wanted = source.seen[n];
        sum += source.counted[n].red * std::sqrt(static_cast<double>(seenDistance(
                                           wanted, chromaWeight(wanted), oklabOf(shown[n]))));
    }
    return sum;
}

/// Trial palettes are judged on the picture halved until it is at most this many dots wide: which
/// palette serves the picture best does not hang on single dots, and a quarter of the dots cost
/// a quarter of the time.
constexpr std::int32_t TrialWidth = 128;

/// The picture at half its width and height, each dot the mean light of four. A side of one dot
/// is kept as it is.
std::vector<LinearRgb> halved(const std::vector<LinearRgb>& linear, std::int32_t& width,
                              std::int32_t& lines) {
    const std::int32_t w = std::max(width / 2, 1);
    const std::int32_t h = std::max(lines / 2, 1);
    const std::int32_t stepX = width / w;
    const std::int32_t stepY = lines / h;
    std::vector<LinearRgb> small(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const float share = 1.0f / static_cast<float>(stepX * stepY);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            LinearRgb sum;
            for (std::int32_t dy = 0; dy < stepY; ++dy) {
                for (std::int32_t dx = 0; dx < stepX; ++dx) {
                    const LinearRgb& dot = linear[static_cast<std::size_t>(y * stepY + dy) *
                                                      static_cast<std::size_t>(width) +
                                                  static_cast<std::size_t>(x * stepX + dx)];
                    sum = {sum.red + dot.red, sum.green + dot.green, sum.blue + dot.blue};
                }
            }
            small[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                  static_cast<std::size_t>(x)] = {sum.red * share, sum.green * share,
                                                  sum.blue * share};
        }
    }
    width = w;
    lines = h;
    return small;
}

SeenSource seenSourceOf(std::span<const RgbPixel> picture, std::int32_t width, std::int32_t lines,
                        bool diffuse, bool leaveOutZero, RgbPixel zeroColor) {
    SeenSource source;
    source.width = width;
    source.lines = lines;
    source.diffuse = diffuse;
    source.linear = linearPicture(picture);
    for (const RgbPixel dot : picture) {
        const float weight = leaveOutZero && dot == zeroColor ? 0.0f : 1.0f;
        source.counted.push_back({weight, weight, weight});
    }
    // SCREEN5's 256 dots are judged on 128, SCREEN7's 512 too.
    while (source.width > TrialWidth) {
        std::int32_t countedWidth = source.width;
        std::int32_t countedLines = source.lines;
        source.counted = halved(source.counted, countedWidth, countedLines);
        source.linear = halved(source.linear, source.width, source.lines);
    }
    std::vector<LinearRgb> blurred = source.linear;
    blurLikeTheEye(blurred, source.width, source.lines);
    source.seen.resize(blurred.size());
    for (std::size_t n = 0; n < blurred.size(); ++n) {
        source.seen[n] = oklabOf(blurred[n]);
    }
    return source;
}

/// The centres moved away from their weighted mean by `spread` (0.15: 15 % further out): error
/// diffusion mixes colours only inside the range the palette spans, and centres, being means,
/// fall short of the picture's extremes.
std::vector<Oklab> spreadOut(const std::vector<Oklab>& centres, const std::vector<double>& weights,
                             float spread) {
    double l = 0;
    double a = 0;
    double b = 0;
    double total = 0;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        l += weights[c] * centres[c].l;
        a += weights[c] * centres[c].a;
        b += weights[c] * centres[c].b;
        total += weights[c];
    }
    if (!(total > 0)) {
        return centres;
    }
    const auto away = [spread, total](float value, double sum) {
        const auto mean = static_cast<float>(sum / total);
        return mean + (value - mean) * (1 + spread);
    };
    std::vector<Oklab> moved;
    for (const Oklab& centre : centres) {
        moved.push_back({away(centre.l, l), away(centre.a, a), away(centre.b, b)});
    }
    return moved;
}

} // namespace

void choosePerceptualColours(std::span<const RgbPixel> picture, std::int32_t width,
                             std::int32_t lines, bool diffuse, std::span<RgbPixel> colours,
                             int usable, int fixed, bool leaveOutZero, RgbPixel zeroColor) {
    const auto fixedCount = static_cast<std::size_t>(fixed);
    const std::span<const RgbPixel> fixedColours = colours.first(fixedCount);
    const std::size_t dots =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(lines, 0));
    const std::vector<WeightedPoint> points = colourPoints(picture, leaveOutZero, zeroColor);
    if (points.empty() || dots == 0 || picture.size() < dots) {
        std::fill(colours.begin() + fixed, colours.begin() + usable, RgbPixel{0});
        return;
    }
    std::vector<Oklab> fixedCentres;
    for (const RgbPixel colour : fixedColours) {
        fixedCentres.push_back(paletteGrid()[gridIndexOf(colour)].lab);
    }
    const Clusters clusters =
        kMeans(points, fixedCentres, fixedCount, static_cast<std::size_t>(usable));
    const std::vector<Oklab> centres(clusters.centres.begin() + fixed, clusters.centres.end());
    const std::vector<double> weights(clusters.weights.begin() + fixed, clusters.weights.end());
    const SeenSource source =
        seenSourceOf(picture.first(dots), width, lines, diffuse, leaveOutZero, zeroColor);

    // The candidates: the specified "spread" selection (which keeps the picture's own frequent
    // colours and is hard to beat on pictures of few colours) and the clusters snapped as they
    // are and spread further out. Each is tried in full, and the one seen nearest wins.
    std::vector<RgbPixel> trial(colours.begin(), colours.begin() + usable);
    selectAutomaticColours(picture.first(dots), trial, 0, usable, fixed, leaveOutZero, zeroColor);
    double bestError = seenError(source, trial);
    std::copy(trial.begin() + fixed, trial.end(), colours.begin() + fixed);
    for (const float spread : {0.0f, 0.2f}) {
        const std::vector<RgbPixel> automatic =
            snapToGrid(spreadOut(centres, weights, spread), weights, fixedColours);
        std::copy(automatic.begin(), automatic.end(), trial.begin() + fixed);
        const double error = seenError(source, trial);
        if (error < bestError) {
            bestError = error;
            std::copy(automatic.begin(), automatic.end(), colours.begin() + fixed);
        }
    }
}

bool determinePerceptualPalette(PaletteColours& out, ConversionSettings& settings,
                                std::span<const RgbPixel> picture, std::int32_t width,
                                std::int32_t height, UserFeedback& feedback) {
    const bool diffuse = settings.errorDiffusion != 0;
    return determinePalette(
        out, settings, picture, width, height, feedback,
        [width, height, diffuse](std::span<const RgbPixel> counted, std::span<RgbPixel> colours,
                                 int usable, int fixed, bool leaveOutZero, RgbPixel zeroColor) {
            choosePerceptualColours(counted, width, height, diffuse, colours, usable, fixed,
                                    leaveOutZero, zeroColor);
        });
}

} // namespace tarvelo
