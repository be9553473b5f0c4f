#pragma once

#include "app/DesktopFeedback.h"
#include "pipeline/SourcePictureStore.h"
#include "support/RecordingFeedback.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::testing {

/// The desktop program's prompts for tests: records every call, answers the settings dialog
/// from a queue (cancel when empty) and plays a clipboard that the test fills.
class RecordingDesktopFeedback : public BasicRecordingFeedback<DesktopFeedback> {
public:
    struct SettingsRequest {
        ConversionSettings record;
        std::string caption;
        MessageOwner owner;
    };

    int progressBoxesOpened = 0;
    bool progressBoxOpen = false;
    /// Every text the progress box showed, in order (the opening text included).
    std::vector<std::string> progressTexts;
    /// Every bar position, in order (the 0 of an opening included).
    std::vector<std::int32_t> progressPercents;
    /// Called on every bar move, while the conversion is running.
    std::function<void()> onProgress;
    /// Called whenever a progress box is opened.
    std::function<void()> onOpenProgressBox;

    int aboutBoxes = 0;
    std::vector<SettingsRequest> settingsRequests;
    /// Answers of the settings dialog, in order; nothing = Cancel.
    std::deque<std::optional<ConversionSettings>> settingsAnswers;

    /// What the clipboard holds.
    std::optional<ClipboardPicture> clipboard;

    /// DIB blocks the original-picture window was asked to show.
    std::vector<std::vector<std::uint8_t>> originalPictures;
    int scriptWindowRuns = 0;

    void openProgressBox(std::string_view text) override {
        ++progressBoxesOpened;
        progressBoxOpen = true;
        progressTexts.emplace_back(text);
        progressPercents.push_back(0);
        if (onOpenProgressBox) {
            onOpenProgressBox();
        }
    }
    void setProgressText(std::string_view text) override {
        if (progressBoxOpen) {
            progressTexts.emplace_back(text);
        }
    }
    void setProgressPercent(std::int32_t percent) override {
        if (!progressBoxOpen) {
            return;
        }
        progressPercents.push_back(percent);
        if (onProgress) {
            onProgress();
        }
    }
    void closeProgressBox() override { progressBoxOpen = false; }

    void showAboutBox() override { ++aboutBoxes; }

    std::optional<ConversionSettings> editSettings(const ConversionSettings& record,
                                                   std::string_view caption,
                                                   MessageOwner owner) override {
        settingsRequests.push_back({record, std::string(caption), owner});
        if (settingsAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<ConversionSettings> answer = settingsAnswers.front();
        settingsAnswers.pop_front();
        return answer;
    }

    bool clipboardHasPicture() const override { return clipboard.has_value(); }
    std::optional<ClipboardPicture> clipboardPicture() override { return clipboard; }

    void showOriginalPicture(const SourcePictureSlot& source) override {
        originalPictures.emplace_back(source.dibBlock.begin(), source.dibBlock.end());
    }
    void runScriptWindow(ProgramState&) override { ++scriptWindowRuns; }
};

} // namespace tarvelo::testing
