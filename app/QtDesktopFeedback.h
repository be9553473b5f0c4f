#pragma once

#include "app/DesktopFeedback.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

namespace tarvelo {

class OriginalPictureWindow;
class ProgressBox;

/// File-dialog filters for Qt's own file dialog: "description (patterns)" with each pattern
/// matching in any letter case ("*.BMP" matches "a.bmp"), as names on Windows disks do.
QStringList qtNameFilters(const std::vector<FileFilter>& filters);

/// The desktop program's prompts with Qt widgets: message boxes, Qt's own file dialogs (alike on
/// every desktop), the progress box, the about box and the clipboard. Texts are translated here,
/// in the context "Messages", with the Japanese texts as the source.
class QtDesktopFeedback : public DesktopFeedback {
public:
    QtDesktopFeedback();
    ~QtDesktopFeedback() override;

    /// The window that messages and prompts of `owner` belong to (none: no owner).
    void setOwnerWindow(MessageOwner owner, QWidget* window);
    /// The window that shows original pictures (it also owns the eyedropper).
    void setOriginalPictureWindow(OriginalPictureWindow* window);

    void showMessage(std::string_view text, std::string_view caption, MessageOwner owner,
                     MessageIcon icon) override;
    std::optional<std::string> askSaveFileName(MessageOwner owner, std::string_view title,
                                               const std::vector<FileFilter>& filters,
                                               std::string_view suggestedPath) override;
    bool askYesNo(std::string_view text, std::string_view caption, MessageOwner owner) override;
    std::optional<std::string> askOpenFileName(MessageOwner owner, std::string_view title,
                                               const std::vector<FileFilter>& filters,
                                               bool mustExist) override;

    void openProgressBox(std::string_view text) override;
    void setProgressText(std::string_view text) override;
    void setProgressPercent(std::int32_t percent) override;
    void closeProgressBox() override;
    /// The open progress box, or none.
    ProgressBox* progressBox() const { return m_progressBox.get(); }

    void showAboutBox() override;
    std::optional<ConversionSettings> editSettings(const ConversionSettings& record,
                                                   std::string_view caption,
                                                   MessageOwner owner) override;
    bool clipboardHasPicture() const override;
    std::optional<ClipboardPicture> clipboardPicture() override;
    void showOriginalPicture(const SourcePictureSlot& source) override;
    void runScriptWindow(ProgramState& state) override;

private:
    QWidget* ownerWindow(MessageOwner owner) const;
    std::optional<std::string> runFileDialog(MessageOwner owner, std::string_view title,
                                             const std::vector<FileFilter>& filters, bool save,
                                             bool mustExist);

    std::map<MessageOwner, QPointer<QWidget>> m_owners;
    std::unique_ptr<ProgressBox> m_progressBox;
    QPointer<OriginalPictureWindow> m_originalPictureWindow;
};

} // namespace tarvelo
