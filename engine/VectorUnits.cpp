/*
 * Detects AVX2 support once and lets a process-wide switch hide it from vectorUnits.
 */
#include "engine/VectorUnits.h"

#include <atomic>

namespace tarvelo {

namespace {

std::atomic<bool> allowed{true};

VectorUnits processorUnits() {
    VectorUnits units;
#if TARVELO_X86_VECTORS
    units.avx2 = __builtin_cpu_supports("avx2");
#endif
    return units;
}

} // namespace

VectorUnits vectorUnits() {
    // The static is initialised on the first call only; toggling the switch later never probes
    // again.
    static const VectorUnits units = processorUnits();
    return allowed.load(std::memory_order_relaxed) ? units : VectorUnits{};
}

void allowVectorUnits(bool allow) {
    allowed.store(allow, std::memory_order_relaxed);
}

} // namespace tarvelo
