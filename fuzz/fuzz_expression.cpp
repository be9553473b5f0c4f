// Any text as an integer expression.
#include "script/ExpressionEvaluator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    const tarvelo::ExpressionResult result = tarvelo::evaluateExpression(text, position);
    using tarvelo::ExpressionError;
    const bool knownError = result.error == ExpressionError::Syntax ||
                            result.error == ExpressionError::TooDeep ||
                            result.error == ExpressionError::DivisionByZero;
    // A failed evaluation must report one of the three known errors, leave the position at the
    // start and give value zero; anything else traps.
    if (!result.ok && (position != 0 || !knownError || result.value != 0)) {
        __builtin_trap();
    }
    // A success must carry no error and must never move the position past the end of the text.
    if (result.ok && result.error != ExpressionError::None) {
        __builtin_trap();
    }
    if (result.ok && position > size) {
        __builtin_trap();
    }
    return 0;
}
