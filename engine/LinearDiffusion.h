#pragma once

#include "engine/Oklab.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarvelo {

// Floyd-Steinberg error diffusion in linear light, shared by the perceptual encoders. A line's
// carried error is a row with one spare entry at each end: column c lives at c + 1.

/// The dot's target: its light plus the error carried to it, each channel held within
/// -margin .. 1 + margin.
inline LinearRgb carriedTarget(const LinearRgb& source, const LinearRgb& carried, float margin) {
    const auto bounded = [margin](float value) { return std::clamp(value, -margin, 1 + margin); };
    return {bounded(source.red + carried.red), bounded(source.green + carried.green),
            bounded(source.blue + carried.blue)};
}

/// Shares out the error of the dot at `column`: 7/16 to the next dot along the line (the way it
/// is walked), 3/16, 5/16 and 1/16 to the three dots below.
inline void spreadError(const LinearRgb& error, std::size_t column, bool leftToRight,
                        std::vector<LinearRgb>& current, std::vector<LinearRgb>& next) {
    const auto add = [&error](LinearRgb& to, float weight) {
        to.red += error.red * weight;
        to.green += error.green * weight;
        to.blue += error.blue * weight;
    };
    const std::size_t ahead = leftToRight ? column + 2 : column;
    const std::size_t behind = leftToRight ? column : column + 2;
    add(current[ahead], 7.0f / 16);
    add(next[behind], 3.0f / 16);
    add(next[column + 1], 5.0f / 16);
    add(next[ahead], 1.0f / 16);
}

} // namespace tarvelo
