#pragma once

#include "engine/UserFeedback.h"

namespace tarvelo::testing {

/// Counts every message and cancels every prompt: for fuzzing and benchmarks, where nobody
/// reads what the program says.
class SilentFeedback : public DecliningFeedback {
public:
    int messages = 0;
    void showMessage(std::string_view, std::string_view, MessageOwner, MessageIcon) override {
        ++messages;
    }
};

} // namespace tarvelo::testing
