#pragma once

// Whether the engine's fast loops may use the processor's vector units. Every loop that does
// has a plain twin and gives exactly the same result with either; the choice is made where a
// picture's work starts, never in the middle of it.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVELO_X86_VECTORS 1
#else
#define TARVELO_X86_VECTORS 0
#endif

namespace tarvelo {

/// The vector units the fast loops use, as far as the processor has them and they are allowed.
struct VectorUnits {
    bool avx2 = false; ///< four doubles (or eight 32-bit integers) in one register
};

/// What this processor offers, unless `allowVectorUnits(false)` turned them off.
VectorUnits vectorUnits();

/// Test seam: false makes every fast loop take its plain twin, so that tests can compare the two
/// on a processor that has vector units. Process-wide.
void allowVectorUnits(bool allowed);

} // namespace tarvelo
