/*
 * Formats a settings record as a bracketed header line followed by one "label = value" line per
 * setting, each ending in a newline. Enumerated fields go through the tables in SettingsNames, so
 * a value outside a table leaves an empty text after its label instead of failing. The encoder
 * line appears only when the record's encoder differs from EncoderSpecified.
 */
#include "engine/SettingsText.h"

#include "engine/SettingsNames.h"

#include <cmath>
#include <cstdio>

namespace tarvelo {

// The cast truncates toward zero: 0.25 gives 250 and 0.0999 gives 99, which %03d later prints as
// "099" after "0.".
std::int32_t coefficientThousandths(float diffusionCoefficient) {
    const float product = diffusionCoefficient * 1000.0f;
    // Written as a negated range test so that NaN also lands here, since every comparison with NaN
    // is false; it also keeps the cast within int32.
    if (!(product > -1.0e9f && product < 1.0e9f)) {
        return 0; // not a number or absurd: only a record that skipped normalisation has one
    }
    return static_cast<std::int32_t>(product);
}

std::string buildSettingsText(std::string_view header, const ConversionSettings& s) {
    char coefficient[16];
    std::snprintf(coefficient, sizeof coefficient, "%03d",
                  static_cast<int>(coefficientThousandths(s.diffusionCoefficient)));
    const std::string outputName(
        s.outputTarget >= 1 ? nameOf(outputTargetNames(), s.outputTarget - 1) : std::string_view{});

    std::string text;
    // The parts are views, but a temporary from std::to_string lives until the end of the full
    // expression that builds the list, so it is still valid while being appended.
    auto line = [&text](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) {
            text.append(part);
        }
        text.push_back('\n');
    };
    line({"[", header, "]"});
    line({"画面ﾓｰﾄﾞ = ", nameOf(screenModeNames(), s.screenMode)});
    line({"出力先 = ", outputName});
    line({"誤差拡散 = ", flagName(s.errorDiffusion), " : 係数 = 0.", coefficient,
          " : 捨誤差=", std::to_string(s.cutOffError)});
    line({"全固定ﾊﾟﾚｯﾄ = ", flagName(s.allFixedPalette), " : 0番の色 = ",
          skipColorZeroName(s.skipColorZero)});
    line({"JK再計算 = ", flagName(s.jkRecalc)});
    line({"ｲﾝﾀｰﾚｰｽ = ", flagName(s.interlace)});
    line({"ﾃﾞｨｻﾞ = ", nameOf(ditherPatternNames(), s.ditherPattern), " : ﾃﾞｨｻﾞ合成方法 = ",
          nameOf(ditherCombineNames(), s.ditherCombine)});
    line({"色再現精度 = ", nameOf(colorPrecisionNames(), s.colorPrecision)});
    line({"自然画ｱﾙｺﾞﾘｽﾞﾑ = ", nameOf(naturalImageAlgorithmNames(), s.naturalImageAlgorithm)});
    line({"自動ﾌｧｲﾙ名 = ", flagName(s.autoFileName)});
    line({"ﾊﾟﾚｯﾄ出力方法 = ", nameOf(paletteOutputNames(), s.paletteOutput)});
    line({"50%:50%網ﾀｲﾙ = ", flagName(s.meshTile)});
    if (s.encoder != EncoderSpecified) {
        // Only records that ask for another encoder say so; a value this program does not
        // know converts as the standard encoder, and the line shows it with the stored number.
        const std::string_view known = nameOf(encoderNames(), s.encoder);
        // For example, a stored 7 lies past the two-entry table, so the line shows the first
        // encoder name followed by " (7)".
        line({"ｴﾝｺｰﾀﾞ = ", known.empty() ? std::string(encoderNames()[0]) + " (" +
                                               std::to_string(s.encoder) + ")"
                                         : std::string(known)});
    }
    return text;
}

} // namespace tarvelo
