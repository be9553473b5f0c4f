#include "engine/QualityMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarvelo {
namespace {

// Published CIEDE2000 test pairs (Sharma, Wu and Dalal, 2005): the pairs exercise the hue
// angle wrap, the mean hue rule for hues 180 degrees apart, the a' rescaling near neutral and
// ordinary colours; each difference is given to four decimals.
struct Pair {
    CieLab first;
    CieLab second;
    double difference;
};

constexpr Pair SharmaPairs[] = {
    {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
    {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
    {{50.0, 2.8361, -74.0200}, {50.0, 0.0, -82.7485}, 3.4412},
    {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
    {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
    {{50.0, -1.0, 2.0}, {50.0, 0.0, 0.0}, 2.3669},
    {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0009}, 7.1792},
    {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0010}, 7.1792},
    {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0011}, 7.2195},
    {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0012}, 7.2195},
    {{50.0, -0.0010, 2.4900}, {50.0, 0.0009, -2.4900}, 4.8045},
    {{50.0, -0.0010, 2.4900}, {50.0, 0.0011, -2.4900}, 4.7461},
    {{50.0, 2.5000, 0.0}, {50.0, 0.0, -2.5000}, 4.3065},
    {{50.0, 2.5000, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
    {{50.0, 2.5000, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
    {{50.0, 2.5000, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
    {{50.0, 2.5000, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
    {{50.0, 2.5000, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(QualityMetricsTest, Ciede2000MatchesThePublishedPairsBothWays) {
    int index = 0;
    for (const Pair& pair : SharmaPairs) {
        SCOPED_TRACE("pair " + std::to_string(++index));
        EXPECT_NEAR(ciede2000(pair.first, pair.second), pair.difference, 5e-5);
        EXPECT_NEAR(ciede2000(pair.second, pair.first), pair.difference, 5e-5);
    }
}

TEST(QualityMetricsTest, CieLabOfKnownSrgbColours) {
    struct Case {
        int red, green, blue;
        CieLab lab;
    };
    const Case cases[] = {
        {255, 255, 255, {100.0, 0.0, 0.0}},       {0, 0, 0, {0.0, 0.0, 0.0}},
        {255, 0, 0, {53.2408, 80.0925, 67.2032}}, {0, 0, 255, {32.2970, 79.1875, -107.8602}},
        {119, 119, 119, {50.0320, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                     std::to_string(c.blue));
        const CieLab lab = cieLabOf(linearOf(c.red, c.green, c.blue));
        EXPECT_NEAR(lab.l, c.lab.l, 0.01);
        EXPECT_NEAR(lab.a, c.lab.a, 0.02);
        EXPECT_NEAR(lab.b, c.lab.b, 0.02);
    }
}

std::vector<RgbPixel> noisePicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<RgbPixel> dots(static_cast<std::size_t>(width * height));
    for (RgbPixel& dot : dots) {
        dot = random() & 0xFFFFFFu;
    }
    return dots;
}

TEST(QualityMetricsTest, EyeBlurKeepsFlatPicturesAndTheMeanLight) {
    std::vector<LinearRgb> flat(40 * 30, LinearRgb{0.25f, 0.5f, 0.75f});
    blurLikeTheEye(flat, 40, 30);
    for (const LinearRgb& dot : flat) {
        ASSERT_NEAR(dot.red, 0.25f, 1e-5f);
        ASSERT_NEAR(dot.blue, 0.75f, 1e-5f);
    }
    // A single lit dot far from the edges spreads out but keeps its light, most of it within
    // one dot of where it was.
    std::vector<LinearRgb> spot(21 * 21);
    spot[10 * 21 + 10] = {1, 1, 1};
    blurLikeTheEye(spot, 21, 21);
    double total = 0;
    for (const LinearRgb& dot : spot) {
        total += dot.green;
    }
    EXPECT_NEAR(total, 1.0, 1e-5);
    // The centre tap of seven, 1 / (sum of e^(-k^2 / 2) for k = -3..3), once each way.
    EXPECT_NEAR(spot[10 * 21 + 10].green, 0.39905 * 0.39905, 1e-4);
    EXPECT_GT(spot[10 * 21 + 11].green, spot[10 * 21 + 12].green * 3);
}

TEST(QualityMetricsTest, IdenticalPicturesScorePerfectly) {
    const std::vector<RgbPixel> picture = noisePicture(32, 24, 7);
    const auto scores = measureQuality(picture, picture, 32, 24);
    ASSERT_TRUE(scores);
    EXPECT_NEAR(scores->meanDeltaE2000, 0.0, 1e-9);
    EXPECT_NEAR(scores->ssim, 1.0, 1e-9);
}

TEST(QualityMetricsTest, BlackAgainstWhiteIsOneHundredAndLosesAllStructure) {
    const std::vector<RgbPixel> black(16 * 16, 0);
    const std::vector<RgbPixel> white(16 * 16, 0xFFFFFF);
    const auto scores = measureQuality(black, white, 16, 16);
    ASSERT_TRUE(scores);
    EXPECT_NEAR(scores->meanDeltaE2000, 100.0, 1e-3);
    EXPECT_LT(scores->ssim, 1e-3);
}

TEST(QualityMetricsTest, FinerNoiseIsSeenAsCloserThanAFlatWrongColour) {
    // A checkerboard of two greys around the reference grey blurs to nearly the reference,
    // where a flat grey one step off stays one step off: the eye model must tell them apart.
    const int side = 32;
    std::vector<RgbPixel> reference(side * side, makeRgbPixel(128, 128, 128));
    std::vector<RgbPixel> checker(reference.size());
    std::vector<RgbPixel> offset(reference.size(), makeRgbPixel(140, 140, 140));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // 110 and 143 average to the light of 128 in linear light.
            checker[static_cast<std::size_t>(y * side + x)] =
                (x + y) % 2 == 0 ? makeRgbPixel(110, 110, 110) : makeRgbPixel(143, 143, 143);
        }
    }
    const auto dithered = measureQuality(reference, checker, side, side);
    const auto flat = measureQuality(reference, offset, side, side);
    ASSERT_TRUE(dithered && flat);
    EXPECT_LT(dithered->meanDeltaE2000, flat->meanDeltaE2000 / 3);
}

TEST(QualityMetricsTest, RefusesPicturesThatDoNotFit) {
    const std::vector<RgbPixel> picture(10, 0);
    EXPECT_FALSE(measureQuality(picture, picture, 4, 3));
    EXPECT_FALSE(measureQuality(picture, picture, 0, 3));
    EXPECT_FALSE(measureQuality(picture, picture, -2, -5));
}

} // namespace
} // namespace tarvelo
