#include "settings_dialog/EnableRules.h"

namespace tarvelo {

namespace {

constexpr bool Y = true;
constexpr bool N = false;

} // namespace

const std::array<ModeEnableRow, 17> ModeEnableTable = {{
    //      SCREEN 5  7  8  10/11 12
    {1001, {Y, Y, Y, Y, Y}}, // error diffusion
    {1010, {Y, Y, Y, Y, Y}}, // diffusion coefficient
    {1018, {Y, Y, Y, Y, Y}}, // cut-off error
    {1005, {Y, Y, N, N, N}}, // all fixed palette
    {1020, {Y, Y, N, N, N}}, // most frequent colours
    {1022, {Y, Y, N, N, N}}, // palette output
    {1013, {Y, Y, N, N, N}}, // swatch area
    {1023, {Y, Y, N, N, N}}, // palette file
    {1006, {Y, Y, N, N, N}}, // red level
    {1007, {Y, Y, N, N, N}}, // green level
    {1008, {Y, Y, N, N, N}}, // blue level
    {1026, {N, N, N, Y, Y}}, // natural-image algorithm
    {1027, {N, N, N, Y, Y}}, // JK recalculation
    {1030, {Y, Y, N, N, N}}, // entry mode
    {1031, {Y, Y, N, N, N}}, // same mode for all entries
    {1033, {Y, Y, Y, N, N}}, // dither combination
    {1035, {Y, Y, Y, N, N}}, // 50%:50% tiles
}};

std::vector<std::pair<int, bool>> enableStates(const ConversionSettings& settings) {
    std::vector<std::pair<int, bool>> states;
    if (settings.screenMode < 5) {
        for (const ModeEnableRow& row : ModeEnableTable) {
            states.emplace_back(row.control, row.enabled[settings.screenMode]);
        }
    }
    // The YJK modes have no palette colour to zero.
    if (settings.screenMode >= 3) {
        for (const int control : {1038, 1037, 1039, 1040}) {
            states.emplace_back(control, false);
        }
        return states;
    }
    states.emplace_back(1038, true);
    if (settings.zeroMode <= 2) {
        const bool byColour = settings.zeroMode == 1;
        const bool byPosition = settings.zeroMode == 2;
        states.emplace_back(1037, byColour);
        states.emplace_back(1039, byPosition);
        states.emplace_back(1040, byPosition);
    }
    return states;
}

} // namespace tarvelo
