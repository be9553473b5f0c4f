#pragma once

#include "settings_dialog/ColourChooser.h"
#include "settings_dialog/SettingsDialog.h"
#include "support/RecordingFeedback.h"

#include <QComboBox>
#include <QTest>

#include <deque>
#include <optional>
#include <vector>

namespace tarvelo::testing {

/// Answers the colour chooser from a queue (cancel when empty) and records how it was asked.
class FakeColourChooser : public ColourChooser {
public:
    std::deque<std::optional<RgbPixel>> answers;
    std::vector<RgbPixel> initials;
    std::vector<CustomColours> customSeen;
    /// Put into the custom colours by the next use, as a user editing the row would.
    std::optional<CustomColours> customLeft;

    std::optional<RgbPixel> chooseColour(QWidget*, RgbPixel initial,
                                         CustomColours& custom) override {
        initials.push_back(initial);
        customSeen.push_back(custom);
        if (customLeft) {
            custom = *customLeft;
            customLeft.reset();
        }
        if (answers.empty()) {
            return std::nullopt;
        }
        const std::optional<RgbPixel> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

/// A settings dialog on `record`, shown, with recording prompts and a fake colour chooser.
class DialogHarness {
public:
    explicit DialogHarness(const ConversionSettings& record = {})
        : dialog(record, QStringLiteral("設定"), prompts, chooser) {
        dialog.show();
        static_cast<void>(QTest::qWaitForWindowExposed(&dialog));
    }

    /// The control named "c<id>"; fails the test (by a null result the caller checks) if absent.
    template <typename Widget> Widget* find(int id) const {
        return dialog.findChild<Widget*>(QStringLiteral("c%1").arg(id));
    }

    /// Chooses `position` in list `id` as a user would: the selection changes and the list
    /// reports it.
    void choose(int id, int position) const {
        QComboBox* list = find<QComboBox>(id);
        list->setCurrentIndex(position);
        emit list->activated(position);
    }

    const ConversionSettings& settings() const { return dialog.workingCopy(); }

    RecordingFeedback prompts;
    FakeColourChooser chooser;
    SettingsDialog dialog;
};

} // namespace tarvelo::testing
