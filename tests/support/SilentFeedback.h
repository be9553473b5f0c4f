#pragma once

#include "engine/UserFeedback.h"

namespace tarvelo::testing {

/// Counts every message and cancels every prompt: for fuzzing and benchmarks, where nobody
/// reads what the program says.
class SilentFeedback : public UserFeedback {
public:
    int messages = 0;
    void showMessage(std::string_view, std::string_view, MessageOwner, MessageIcon) override {
        ++messages;
    }
    std::optional<std::string> askSaveFileName(MessageOwner, std::string_view,
                                               const std::vector<FileFilter>&,
                                               std::string_view) override {
        return std::nullopt;
    }
    bool askYesNo(std::string_view, std::string_view, MessageOwner) override { return false; }
    std::optional<std::string> askOpenFileName(MessageOwner, std::string_view,
                                               const std::vector<FileFilter>&, bool) override {
        return std::nullopt;
    }
};

} // namespace tarvelo::testing
