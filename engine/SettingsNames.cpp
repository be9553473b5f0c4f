/*
 * Keeps a fixed table of display texts for each enumerated settings field and hands each one out
 * as a read-only span, so that a caller finds a field's text by using its value as an index
 * through nameOf. The tables are constexpr arrays inside this source, so every span refers to
 * storage that lasts for the whole program. nameOf checks the index and gives an empty view past a
 * table's end. flagName and skipColorZeroName turn a byte into one of two texts, and any nonzero
 * byte counts as on.
 */
#include "engine/SettingsNames.h"

#include <array>

namespace tarvelo {

namespace {

// A field's stored value is its position in the table, so inserting or reordering entries changes
// what every stored value reads as.
constexpr std::array<std::string_view, 5> ScreenModes = {"SCREEN5", "SCREEN7", "SCREEN8",
                                                         "SCREEN10/11", "SCREEN12"};
// The field's values start at 1 while this table starts at 0, so buildSettingsText subtracts one
// before the lookup and shows nothing for 0.
constexpr std::array<std::string_view, 3> OutputTargets = {"ファイルへ出力", "プレビューのみ作成",
                                                           "プレビューを作成してファイルへ出力"};
constexpr std::array<std::string_view, 2> ColorSelectModes = {"分散", "多分布"};
constexpr std::array<std::string_view, 4> PaletteOutputs = {
    "出力しない", "画像に結合(COLOR=RESTORE用)", "グラフサウルス *.PL? 形式", "CSV形式"};
constexpr std::array<std::string_view, 5> NaturalImageAlgorithms = {
    "なし", "誤差訂正", "MSX2+ﾊﾟﾜﾌﾙ活用法ﾚｲﾄﾚ方式", "NTSC(R:G:B=30:59:11)",
    "NTSC改(R:G:B=40:49:6)"};
constexpr std::array<std::string_view, 9> DitherPatternLabels = {
    "なし",         "疑似ランダム", "高度な網がけ", "縦長の網がけ", "レンガ模様",
    "つぶつぶ模様", "粗い網がけ",   "薄い網がけ",   "ハーフトーン"};
constexpr std::array<std::string_view, 3> PaletteEntryModes = {"色自動決定", "使用無許可",
                                                               "設定色を使用"};
constexpr std::array<std::string_view, 5> ColorPrecisions = {
    "24bit(完全)", "21bit(1bit捨て)", "18bit(2bit捨て)", "15bit(3bit捨て)", "12bit(4bit捨て)"};
constexpr std::array<std::string_view, 4> DitherCombines = {"回転", "同位相", "Ｘずらし",
                                                            "Ｙずらし"};
constexpr std::array<std::string_view, 3> ZeroModes = {"使用しない", "指定色ｾﾞﾛ化",
                                                       "指定座標色ｾﾞﾛ化"};
constexpr std::array<std::string_view, 2> Encoders = {"標準", "知覚"};

} // namespace

std::span<const std::string_view> screenModeNames() {
    return ScreenModes;
}
std::span<const std::string_view> outputTargetNames() {
    return OutputTargets;
}
std::span<const std::string_view> colorSelectModeNames() {
    return ColorSelectModes;
}
std::span<const std::string_view> paletteOutputNames() {
    return PaletteOutputs;
}
std::span<const std::string_view> naturalImageAlgorithmNames() {
    return NaturalImageAlgorithms;
}
std::span<const std::string_view> ditherPatternNames() {
    return DitherPatternLabels;
}
std::span<const std::string_view> paletteEntryModeNames() {
    return PaletteEntryModes;
}
std::span<const std::string_view> colorPrecisionNames() {
    return ColorPrecisions;
}
std::span<const std::string_view> ditherCombineNames() {
    return DitherCombines;
}
std::span<const std::string_view> zeroModeNames() {
    return ZeroModes;
}
std::span<const std::string_view> encoderNames() {
    return Encoders;
}

// With the five screen modes, value 4 gives the last entry and value 5 gives an empty view; since
// value is unsigned, there is no negative case to check.
std::string_view nameOf(std::span<const std::string_view> names, std::uint32_t value) {
    return value < names.size() ? names[value] : std::string_view{};
}

// Any nonzero byte reads as on, not only 1.
std::string_view flagName(std::uint8_t flag) {
    return flag != 0 ? "使用" : "未使用";
}

std::string_view skipColorZeroName(std::uint8_t flag) {
    return flag != 0 ? "0番使用禁止" : "0番も使用する";
}

} // namespace tarvelo
