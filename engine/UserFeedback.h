#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

/// The window a message box or a prompt belongs to; the desktop program disables its owner while
/// it is open, the command line names it in nothing.
enum class MessageOwner { None, MainWindow, ScriptWindow, SettingsDialog, OriginalPictureWindow };

/// Error and warning boxes carry the warning icon; script `MSG` boxes carry none.
enum class MessageIcon { Warning, None };

/// One entry of a save prompt's list of file types: "MSX画像ﾌｧｲﾙ(*.SC?/*.SR?)" with "*.SC?;*.SR?".
struct FileFilter {
    std::string description;
    std::string patterns;
};

/// How the engine, the file writers and the script interpreter talk to the person using the
/// program. All texts are UTF-8. The desktop program shows boxes and dialogs, the command line
/// prints and answers prompts itself, and tests record what they were told.
class UserFeedback {
public:
    virtual ~UserFeedback() = default;

    /// A message box with an OK button; returns when it has been dismissed.
    virtual void showMessage(std::string_view text, std::string_view caption, MessageOwner owner,
                             MessageIcon icon = MessageIcon::Warning) = 0;

    /// The save-file prompt: returns the chosen path, or nothing when the user cancelled. The
    /// desktop prompt starts with no name and asks before an existing file is replaced.
    /// `suggestedPath` is the name the writer would make automatically (from the source
    /// picture's path; empty when it has none), for hosts that answer without asking anyone.
    virtual std::optional<std::string> askSaveFileName(MessageOwner owner, std::string_view title,
                                                       const std::vector<FileFilter>& filters,
                                                       std::string_view suggestedPath) = 0;

    /// Asked before a file is written under a name made automatically (no save prompt was
    /// shown). False skips the file as a cancelled prompt does; a host that guards its files
    /// (the command line) has then said why. The desktop program writes every such file.
    virtual bool approveAutomaticName(std::string_view path) {
        static_cast<void>(path);
        return true;
    }

    /// A Yes/No question with the warning icon and No as the default button. True unless the
    /// answer was No (closing the box counts as going ahead, as a Yes/No box cannot be closed
    /// any other way than by its two buttons).
    virtual bool askYesNo(std::string_view text, std::string_view caption, MessageOwner owner) = 0;

    /// The open-file prompt: returns the chosen path, or nothing when the user cancelled. It
    /// starts with no name; with `mustExist` only an existing file can be chosen.
    virtual std::optional<std::string> askOpenFileName(MessageOwner owner, std::string_view title,
                                                       const std::vector<FileFilter>& filters,
                                                       bool mustExist) = 0;
};

/// Feedback for hosts where nobody answers: every prompt is declined as if cancelled and every
/// question answered No. Only what becomes of the messages is left to the host.
class DecliningFeedback : public UserFeedback {
public:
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

} // namespace tarvelo
