#pragma once

#include "engine/UserFeedback.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::testing {

/// Records every message and prompt; prompts are answered from a queue (cancel when empty).
/// `Interface` is UserFeedback or an interface derived from it (the desktop program's fake
/// records these calls and adds its own).
template <class Interface = UserFeedback> class BasicRecordingFeedback : public Interface {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageOwner owner;
        MessageIcon icon;
    };
    struct Prompt {
        MessageOwner owner;
        std::string title;
        std::vector<FileFilter> filters;
        std::string suggestedPath;
    };

    struct Question {
        std::string text;
        std::string caption;
        MessageOwner owner;
    };
    struct OpenPrompt {
        MessageOwner owner;
        std::string title;
        std::vector<FileFilter> filters;
        bool mustExist;
    };

    std::vector<Message> messages;
    std::vector<Prompt> prompts;
    std::vector<Question> questions;
    std::vector<OpenPrompt> openPrompts;
    /// Answers for `askSaveFileName`, taken in order; nothing = cancel.
    std::deque<std::optional<std::string>> answers;
    /// Answers for `askYesNo`, taken in order; when empty the answer is No (the default button).
    std::deque<bool> yesNoAnswers;
    /// Answers for `askOpenFileName`, taken in order; nothing = cancel.
    std::deque<std::optional<std::string>> openAnswers;

    void showMessage(std::string_view text, std::string_view caption, MessageOwner owner,
                     MessageIcon icon) override {
        messages.push_back({std::string(text), std::string(caption), owner, icon});
    }

    std::optional<std::string> askSaveFileName(MessageOwner owner, std::string_view title,
                                               const std::vector<FileFilter>& filters,
                                               std::string_view suggestedPath) override {
        prompts.push_back({owner, std::string(title), filters, std::string(suggestedPath)});
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool askYesNo(std::string_view text, std::string_view caption, MessageOwner owner) override {
        questions.push_back({std::string(text), std::string(caption), owner});
        if (yesNoAnswers.empty()) {
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> askOpenFileName(MessageOwner owner, std::string_view title,
                                               const std::vector<FileFilter>& filters,
                                               bool mustExist) override {
        openPrompts.push_back({owner, std::string(title), filters, mustExist});
        if (openAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    /// The texts of the messages, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Message& message : messages) {
            result.push_back(message.text);
        }
        return result;
    }
};

using RecordingFeedback = BasicRecordingFeedback<>;

} // namespace tarvelo::testing
