#pragma once

#include <cstdint>
#include <functional>

namespace tarvelo {

/// Told the percentage done (0..99) before each line of a long step (the resamplers and the
/// encoders); returns false to stop. The step then returns false at once, and a conversion that
/// hears false stops without writing a file or storing a preview. The desktop program's
/// callback only moves a progress bar and always answers true; the command line answers false
/// once it has been interrupted.
using ProgressCallback = std::function<bool(std::int32_t percent)>;

/// A callback that ignores the percentage and always goes on.
inline bool keepGoing(std::int32_t) { return true; }

} // namespace tarvelo
