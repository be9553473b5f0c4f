#include "engine/YjkLuminance.h"

#include "engine/YjkLuminanceSearch.h"

namespace tarvelo {
namespace {

int plainLuminance(CarriedDot dot) {
    // Y = B/2 + R/4 + G/8 in nested halvings, each truncating toward zero.
    return clampTo(0, 255, ((dot.green / 2 + dot.red) / 2 + dot.blue) / 2);
}

int powerfulLuminance(int red, int green, int blue, int j, int k) {
    const CarriedDot dot{red, green, blue};
    // A dot decodes as R = Y + J, G = Y + K, B = (5Y - 2J - K) / 4; this is the Y at which
    // 4G + 2R + B of the decoded dot equals that of the source.
    return (4 * (4 * dot.green + 2 * dot.red + dot.blue) - 6 * j - 15 * k) / 29;
}

int ntscLuminance(CarriedDot dot) {
    return (30 * dot.red + 59 * dot.green + 11 * dot.blue) / 100;
}

int ntscModifiedLuminance(CarriedDot dot) {
    // 27:28:50 over 115 is this algorithm's weighting; the 40:49:6 of its display name is not
    // what it computes. The name stays, as settings files and scripts choose it by number.
    return (27 * dot.red + 28 * dot.green + 50 * dot.blue) / 115;
}

#if TARVELO_X86_VECTORS
__attribute__((target("avx2"))) int errorCorrectionLuminanceAvx2(int red, int green, int blue,
                                                                 int j, int k) {
    return yjksearch::errorCorrectionLuminanceAvx2(red, green, blue, j, k);
}
#endif

} // namespace

LuminanceFunction luminanceFunction(NaturalImageAlgorithm algorithm) {
    switch (algorithm) {
    case NaturalImageAlgorithm::None:
        return [](int red, int green, int blue, int, int) {
            return plainLuminance({red, green, blue});
        };
    case NaturalImageAlgorithm::ErrorCorrection:
#if TARVELO_X86_VECTORS
        if (vectorUnits().avx2) {
            return errorCorrectionLuminanceAvx2;
        }
#endif
        return yjksearch::errorCorrectionLuminance;
    case NaturalImageAlgorithm::Powerful:
        return powerfulLuminance;
    case NaturalImageAlgorithm::Ntsc:
        return [](int red, int green, int blue, int, int) {
            return ntscLuminance({red, green, blue});
        };
    case NaturalImageAlgorithm::NtscModified:
        return [](int red, int green, int blue, int, int) {
            return ntscModifiedLuminance({red, green, blue});
        };
    }
    return [](int, int, int, int, int) { return 0; };
}

int yjkLuminance(NaturalImageAlgorithm algorithm, CarriedDot dot, int j, int k) {
    return luminanceFunction(algorithm)(dot.red, dot.green, dot.blue, j, k);
}

} // namespace tarvelo
