#pragma once

#include "engine/VectorUnits.h"

namespace tarvelo::testing {

/// Lets the engine's fast loops use the processor's vector units or not while it lives, then
/// allows them again.
class VectorUnitsAllowed {
public:
    explicit VectorUnitsAllowed(bool allowed) { allowVectorUnits(allowed); }
    ~VectorUnitsAllowed() { allowVectorUnits(true); }
    VectorUnitsAllowed(const VectorUnitsAllowed&) = delete;
    VectorUnitsAllowed& operator=(const VectorUnitsAllowed&) = delete;
};

} // namespace tarvelo::testing
