/*
 * Carries out the script commands that each change one part of the run's own settings record. Each
 * command reads its arguments through the run's ScriptReader and checks them against a number
 * range or a keyword table. It then writes the value into `run.settings`, or leaves the record
 * untouched and returns through `reader.fail` with its message. Keyword tables pair an English
 * name, a Japanese name and a value. They are wrapped in KeywordTable objects on first use.
 * `SETFLAG` turns a flag name's value into an index into FlagFields, so the order of FlagNames and
 * FlagFields must agree.
 */
#include "script/ScriptCommands.h"

#include <array>
#include <cstdint>

namespace tarvelo {

namespace {

// The on/off settings `SETFLAG` names; the value of a name indexes FlagFields. The keyword is
// spelt INTERACE, as the script language defines it and existing scripts use it, so INTERLACE
// is not a flag name.
constexpr std::array<ScriptKeyword, 8> FlagNames = {{
    {"GOSA", "誤差拡散", 0},
    {"INTERACE", "インターレース", 1},
    {"PALNOCHG", "固定パレット", 2},
    {"RESIZE", "サイズ調節", 3},
    {"AUTONAME", "自動ファイル名", 4},
    {"COLORRECALC", "色差再計算", 5},
    {"ZERONOUSE", "ゼロ使用不可", 6},
    {"TILE", "タイル", 7},
}};

// Indexed by the value FlagNames gives, so position k must be the field of the name whose value is
// k. For example, "COLORRECALC" has value 5 and so writes `jkRecalc`. Reordering either array
// without the other sends a flag to the wrong field.
constexpr std::array<std::uint8_t ConversionSettings::*, 8> FlagFields = {
    &ConversionSettings::errorDiffusion,  &ConversionSettings::interlace,
    &ConversionSettings::allFixedPalette, &ConversionSettings::resize,
    &ConversionSettings::autoFileName,    &ConversionSettings::jkRecalc,
    &ConversionSettings::skipColorZero,   &ConversionSettings::meshTile,
};

// TRUE and ON give 1, FALSE and OFF give 0; the value is stored as it is into the chosen byte-wide
// flag field.
constexpr std::array<ScriptKeyword, 4> FlagValues = {{
    {"TRUE", "", 1},
    {"FALSE", "", 0},
    {"ON", "", 1},
    {"OFF", "", 0},
}};

// The values are stored as bytes in `paletteEntryMode` for the chosen palette index.
constexpr std::array<ScriptKeyword, 3> EntryModes = {{
    {"NOUSE", "未使用", EntryNotUsed},
    {"AUTO", "自動", EntryAutomatic},
    {"CUSTOM", "指定", EntryFixed},
}};

constexpr std::array<ScriptKeyword, 2> SelectionModes = {{
    {"SCATTER", "分散", 0},
    {"MAX", "多分布", 1},
}};

// "NONE" here stands for 1, while in Algorithms it stands for 0. Each command searches only its
// own table, so the same word means different values.
constexpr std::array<ScriptKeyword, 4> DitherCombinations = {{
    {"ROTATE", "回転", 0},
    {"NONE", "同位相", 1},
    {"X", "Ｘずらし", 2},
    {"Y", "Ｙずらし", 3},
}};

constexpr std::array<ScriptKeyword, 5> Algorithms = {{
    {"NONE", "無し", 0},
    {"RECALC", "再計算", 1},
    {"POWERFUL", "パワフル", 2},
    {"NTSC", "ＮＴＳＣ", 3},
    {"NTSC2", "ＮＴＳＣ改", 4},
}};

constexpr std::array<ScriptKeyword, 2> Encoders = {{
    {"SPECIFIED", "標準", EncoderSpecified},
    {"PERCEPTUAL", "知覚", EncoderPerceptual},
}};

// Each table is converted to CP932 once, at its first use.
const KeywordTable& flagNames() {
    static const KeywordTable table(FlagNames);
    return table;
}
const KeywordTable& flagValues() {
    static const KeywordTable table(FlagValues);
    return table;
}
const KeywordTable& entryModes() {
    static const KeywordTable table(EntryModes);
    return table;
}
const KeywordTable& selectionModes() {
    static const KeywordTable table(SelectionModes);
    return table;
}
const KeywordTable& ditherCombinations() {
    static const KeywordTable table(DitherCombinations);
    return table;
}
const KeywordTable& algorithms() {
    static const KeywordTable table(Algorithms);
    return table;
}
const KeywordTable& encoders() {
    static const KeywordTable table(Encoders);
    return table;
}

/// An expression whose value lies in first..last, or nothing.
std::optional<std::int32_t> readNumberIn(ScriptReader& reader, std::int32_t first,
                                         std::int32_t last) {
    // Both ends are inclusive. A number out of range is refused just like an unreadable one, so
    // the caller shows a single message for both: PALETTE 16 fails the same way as PALETTE
    // followed by nothing.
    const std::optional<std::int32_t> value = reader.readNumber();
    if (!value || *value < first || *value > last) {
        return std::nullopt;
    }
    return value;
}

/// The `screenMode` of an MSX SCREEN number; SCREEN10 and SCREEN11 share one encoding and differ
/// only in how BASIC treats the data.
std::optional<std::uint32_t> screenModeOf(std::int32_t screen) {
    // Only 5, 7, 8, 10, 11 and 12 are accepted; any other number, such as 6, gives nothing and
    // `SCREEN` fails.
    switch (screen) {
    case 5:
        return static_cast<std::uint32_t>(ScreenMode::Screen5);
    case 7:
        return static_cast<std::uint32_t>(ScreenMode::Screen7);
    case 8:
        return static_cast<std::uint32_t>(ScreenMode::Screen8);
    case 10:
    case 11:
        return static_cast<std::uint32_t>(ScreenMode::Screen10_11);
    case 12:
        return static_cast<std::uint32_t>(ScreenMode::Screen12);
    default:
        return std::nullopt;
    }
}

} // namespace

bool screenCommand(ScriptRun& run) {
    const std::optional<std::int32_t> screen = run.reader.readNumber();
    // A missing number and an unknown screen both end in the same message.
    const std::optional<std::uint32_t> mode = screen ? screenModeOf(*screen) : std::nullopt;
    if (!mode) {
        return run.reader.fail("画面モードの指定が異常です。");
    }
    run.settings.screenMode = *mode;
    return true;
}

bool setFlagCommand(ScriptRun& run) {
    ScriptReader& reader = run.reader;
    const std::optional<std::int32_t> flag = flagNames().find(reader.readWord());
    // A flag name with nothing after it is refused here with the name message, before any
    // separator is looked for.
    if (!flag || reader.atEnd()) {
        return reader.fail("フラグ名の指定が異常です。");
    }
    // One separator byte, "=" or ",", with blanks allowed on either side.
    reader.skipBlanks();
    std::optional<std::int32_t> value;
    // Without a separator no value word is read, and the value message is shown.
    if (reader.skipSeparator()) {
        value = flagValues().find(reader.readWord());
    }
    if (!value) {
        return reader.fail("フラグ値の指定が異常です。");
    }
    // The flag value comes from FlagNames, 0..7, so it always lies within FlagFields' eight
    // entries.
    run.settings.*FlagFields[static_cast<std::size_t>(*flag)] = static_cast<std::uint8_t>(*value);
    return true;
}

bool paletteCommand(ScriptRun& run) {
    ScriptReader& reader = run.reader;
    const std::optional<std::int32_t> index = readNumberIn(reader, 0, 15);
    // Example: "PALETTE 3,7,0,2" sets entry 3 to red 7, green 0, blue 2. The loop stops at the
    // first missing or out-of-range level, and the record is written only after all four numbers
    // are read, so a failed command leaves the entry as it was.
    std::array<std::int32_t, 3> levels{}; // red, green, blue
    bool ok = index.has_value();
    for (std::size_t k = 0; ok && k < levels.size(); ++k) {
        const std::optional<std::int32_t> level =
            reader.skipSeparator() ? readNumberIn(reader, 0, 7) : std::nullopt;
        ok = level.has_value();
        levels[k] = level.value_or(0);
    }
    if (!ok) {
        return reader.fail("パレット設定が異常です。");
    }
    PaletteEntry& entry = run.settings.palette[static_cast<std::size_t>(*index)];
    entry.red = levels[0];
    entry.green = levels[1];
    entry.blue = levels[2];
    return true;
}

bool paletteModeCommand(ScriptRun& run) {
    ScriptReader& reader = run.reader;
    const std::optional<std::int32_t> index = readNumberIn(reader, 0, 15);
    if (!index) {
        return reader.fail("パレット設定が異常です。");
    }
    // The mode word is read only after a separator; without one the mode is empty and the mode
    // message is shown.
    const std::optional<std::int32_t> mode =
        reader.skipSeparator() ? entryModes().find(reader.readWord()) : std::nullopt;
    if (!mode) {
        return reader.fail("パレットの動作モード指定が異常です。");
    }
    run.settings.paletteEntryMode[static_cast<std::size_t>(*index)] =
        static_cast<std::uint8_t>(*mode);
    return true;
}

bool cutOffErrorCommand(ScriptRun& run) {
    const std::optional<std::int32_t> value = readNumberIn(run.reader, 0, 255);
    if (!value) {
        return run.reader.fail("切り捨て誤差の値指定が異常です。");
    }
    run.settings.cutOffError = static_cast<std::uint32_t>(*value);
    return true;
}

bool diffusionCoefficientCommand(ScriptRun& run) {
    // 0..500 gives coefficients from 0 to 0.5.
    const std::optional<std::int32_t> value = readNumberIn(run.reader, 0, 500);
    if (!value) {
        return run.reader.fail("誤差拡散係数の指定値が異常です。");
    }
    // Thousandths, multiplied in single precision as the dialog does: 430 gives 0.43f exactly.
    run.settings.diffusionCoefficient = static_cast<float>(*value) * 0.001f;
    return true;
}

bool colorSelectModeCommand(ScriptRun& run) {
    ScriptReader& reader = run.reader;
    // The leading number is read and must be an expression, but its value is not used.
    std::optional<std::int32_t> mode;
    // When the number cannot be read, the separator is not looked for.
    if (reader.readNumber() && reader.skipSeparator()) {
        mode = selectionModes().find(reader.readWord());
    }
    if (!mode) {
        return reader.fail("選色モードの指定値が異常です。");
    }
    run.settings.colorSelectMode = static_cast<std::uint32_t>(*mode);
    return true;
}

bool ditherCombineCommand(ScriptRun& run) {
    const std::optional<std::int32_t> value = ditherCombinations().find(run.reader.readWord());
    if (!value) {
        return run.reader.fail("ディザ加算方法の指定が異常です。");
    }
    run.settings.ditherCombine = static_cast<std::uint32_t>(*value);
    return true;
}

bool naturalImageAlgorithmCommand(ScriptRun& run) {
    // A single keyword, with no separator or number before it.
    const std::optional<std::int32_t> value = algorithms().find(run.reader.readWord());
    if (!value) {
        return run.reader.fail("自然画生成アルゴリズムの指定が異常です。");
    }
    run.settings.naturalImageAlgorithm = static_cast<std::uint32_t>(*value);
    return true;
}

bool encoderCommand(ScriptRun& run) {
    const std::optional<std::int32_t> value = encoders().find(run.reader.readWord());
    if (!value) {
        return run.reader.fail("エンコーダの指定が異常です。");
    }
    // Stored as a byte.
    run.settings.encoder = static_cast<std::uint8_t>(*value);
    return true;
}

} // namespace tarvelo
