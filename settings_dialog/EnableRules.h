#pragma once

#include "engine/ConversionSettings.h"

#include <array>
#include <utility>
#include <vector>

namespace tarvelo {

/// One control whose enabled state follows `screenMode`: its state for SCREEN5, SCREEN7,
/// SCREEN8, SCREEN10/11 and SCREEN12.
struct ModeEnableRow {
    int control;
    std::array<bool, 5> enabled;
};

/// The palette controls serve only the 16-colour modes, the luminance controls only the YJK
/// modes, and dither combination and tiles every mode that maps dots to palette colours.
extern const std::array<ModeEnableRow, 17> ModeEnableTable;

/// The states to give to controls for `settings`, in order: `ModeEnableTable` for the screen
/// mode, then the zeroing controls (1038 list, 1037 colour button, 1039 and 1040 coordinates).
/// Controls left as they are do not appear: all of the table's for a screen mode outside 0..4,
/// and the zeroing list's three for a `zeroMode` outside 0..2.
std::vector<std::pair<int, bool>> enableStates(const ConversionSettings& settings);

} // namespace tarvelo
