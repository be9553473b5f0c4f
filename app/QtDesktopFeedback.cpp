/*
 * Carries out the desktop feedback with Qt widgets: message boxes, yes/no questions, file dialogs,
 * a progress box, the settings and About dialogs, clipboard pictures, and the original-picture and
 * script windows. Each prompt finds its parent through a map from MessageOwner to a guarded widget
 * pointer. setOwnerWindow fills that map, and editSettings and runScriptWindow point it at their
 * own dialog while it runs. Texts arrive as UTF-8 keys and pass through the "Messages" translation
 * context before they are shown. Clipboard pictures are returned as packed DIB blocks, and BMP
 * data is preferred over a generic image.
 */
#include "app/QtDesktopFeedback.h"

#include "app/OriginalPictureWindow.h"
#include "app/ScriptWindow.h"
#include "app/SmallDialogs.h"
#include "pipeline/SourcePictureStore.h"
#include "qtimage/QtPictureIo.h"
#include "settings_dialog/ColourChooser.h"
#include "settings_dialog/SettingsDialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace tarvelo {

namespace {

const QString BmpMimeType = QStringLiteral("image/bmp");
// These are the BMP file header size and the smallest info header this reader accepts, in bytes.
constexpr int BmpFileHeaderSize = 14;
constexpr int DibInfoHeaderSize = 40;

QString translated(std::string_view text) {
    // The copy into std::string supplies the terminating null that a string_view does not promise.
    // translate returns the text itself when no translation is installed.
    return QCoreApplication::translate("Messages", std::string(text).c_str());
}

/// "*.BMP" as "*.[Bb][Mm][Pp]": Qt's dialog compares names case-sensitively on Linux.
QString anyCasePattern(const QString& pattern) {
    QString result;
    for (const QChar character : pattern) {
        // Only letters with distinct cases get a bracket. Kana, '*' and '.' are copied as they
        // are, since a bracket of two equal characters would add nothing.
        if (character.isLetter() && character.toUpper() != character.toLower()) {
            result +=
                QLatin1Char('[') + character.toUpper() + character.toLower() + QLatin1Char(']');
        } else {
            result += character;
        }
    }
    return result;
}

std::uint32_t readLe32(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    // The value is assembled little-endian from the highest byte down: the bytes 0x36 0x00 0x00
    // 0x00 give 54. The caller has checked that at least 54 bytes exist, so reading at 10 stays in
    // range.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

/// The DIB block inside a BMP file offered by the clipboard, taken as it is.
std::optional<ClipboardPicture> pictureFromBmpData(const QByteArray& bmp) {
    // The size check guarantees that the file header (with its offset field) and an info header
    // are present, and "BM" is the BMP signature.
    if (bmp.size() < BmpFileHeaderSize + DibInfoHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') {
        return std::nullopt;
    }
    ClipboardPicture picture;
    // The block starts right after the file header, at the info header, which is the layout of a
    // packed DIB.
    picture.dibBlock.assign(bmp.begin() + BmpFileHeaderSize, bmp.end());
    const std::uint32_t pixelOffset = readLe32(bmp, 10);
    // The pixel offset counts from the start of the file, while the block starts 14 bytes later.
    // So 54 becomes 40, meaning the rows follow a 40-byte header directly. An offset below 14
    // leaves rowsOffset empty.
    if (pixelOffset >= BmpFileHeaderSize) {
        picture.rowsOffset = pixelOffset - BmpFileHeaderSize;
    }
    return picture;
}

} // namespace

// Each filter becomes "description (patterns)" with space-separated patterns. For example,
// "*.BMP;*.DIB" becomes "*.[Bb][Mm][Pp] *.[Dd][Ii][Bb]"; empty pieces are dropped and spaces
// trimmed.
QStringList qtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList result;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const QString& pattern :
             QString::fromStdString(filter.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns.append(anyCasePattern(pattern.trimmed()));
        }
        result.append(translated(filter.description) + QStringLiteral(" (") +
                      patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

QtDesktopFeedback::QtDesktopFeedback() = default;
QtDesktopFeedback::~QtDesktopFeedback() = default;

void QtDesktopFeedback::setOwnerWindow(MessageOwner owner, QWidget* window) {
    // The entries are QPointers, so a destroyed window reads back as null, and prompts for it then
    // open without a parent.
    m_owners[owner] = window;
}

QWidget* QtDesktopFeedback::ownerWindow(MessageOwner owner) const {
    const auto found = m_owners.find(owner);
    return found == m_owners.end() ? nullptr : found->second.data();
}

void QtDesktopFeedback::showMessage(std::string_view text, std::string_view caption,
                                    MessageOwner owner, MessageIcon icon) {
    // Only Warning gets an icon; any other icon value is shown without one.
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    translated(caption), translated(text), QMessageBox::Ok, ownerWindow(owner));
    // Paths and script texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDesktopFeedback::askYesNo(std::string_view text, std::string_view caption,
                                 MessageOwner owner) {
    QMessageBox box(QMessageBox::Warning, translated(caption), translated(text),
                    QMessageBox::Yes | QMessageBox::No, ownerWindow(owner));
    box.setTextFormat(Qt::PlainText);
    // No is the default button, so pressing Enter right away declines.
    box.setDefaultButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() != box.button(QMessageBox::No);
}

std::optional<std::string> QtDesktopFeedback::runFileDialog(MessageOwner owner,
                                                            std::string_view title,
                                                            const std::vector<FileFilter>& filters,
                                                            bool save, bool mustExist) {
    // Qt's own dialog: it starts with no name, asks before replacing a file, adds no extension
    // and leaves the current directory alone.
    QFileDialog dialog(ownerWindow(owner));
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Hiding the filter details keeps the bracketed patterns out of the filter list; only the
    // descriptions are shown.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // With an empty title, the dialog keeps Qt's default title.
    if (!title.empty()) {
        dialog.setWindowTitle(translated(title));
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(qtNameFilters(filters));
    // Cancelling, or accepting with nothing selected, gives no name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // encodeName turns the name into the local 8-bit file-name encoding, so the std::string holds
    // the bytes the file system uses.
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

std::optional<std::string>
QtDesktopFeedback::askSaveFileName(MessageOwner owner, std::string_view title,
                                   const std::vector<FileFilter>& filters,
                                   std::string_view /*suggestedPath: the person chooses*/) {
    // In save mode with mustExist false, any name, new or existing, can be returned.
    return runFileDialog(owner, title, filters, true, false);
}

std::optional<std::string>
QtDesktopFeedback::askOpenFileName(MessageOwner owner, std::string_view title,
                                   const std::vector<FileFilter>& filters, bool mustExist) {
    return runFileDialog(owner, title, filters, false, mustExist);
}

void QtDesktopFeedback::openProgressBox(std::string_view text) {
    // The box is made on first use. Opening it again while it is open reuses it, with its text and
    // percentage reset.
    if (!m_progressBox) {
        m_progressBox = std::make_unique<ProgressBox>();
    }
    m_progressBox->setText(QString::fromStdString(std::string(text)));
    m_progressBox->setPercent(0);
    m_progressBox->show();
    m_progressBox->raise();
    // Pending paint events run without user input, so the box is drawn before the conversion takes
    // over the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtDesktopFeedback::setProgressText(std::string_view text) {
    // With no box open, the text is dropped.
    if (m_progressBox) {
        m_progressBox->setText(QString::fromStdString(std::string(text)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void QtDesktopFeedback::setProgressPercent(std::int32_t percent) {
    // The conversion runs on this thread without returning to the event loop: the box is
    // repainted here, while keys, clicks and drops wait until the conversion has ended.
    if (m_progressBox && m_progressBox->setPercent(percent)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void QtDesktopFeedback::closeProgressBox() {
    // Destroying the box hides it; the next openProgressBox makes a new one.
    m_progressBox.reset();
}

void QtDesktopFeedback::showAboutBox() {
    AboutBox box(ownerWindow(MessageOwner::MainWindow));
    box.exec();
}

std::optional<ConversionSettings> QtDesktopFeedback::editSettings(const ConversionSettings& record,
                                                                  std::string_view caption,
                                                                  MessageOwner owner) {
    DialogColourChooser chooser;
    // The chooser lives on the stack for as long as the dialog runs.
    SettingsDialog dialog(record, translated(caption), *this, chooser, ownerWindow(owner));
    // The dialog's own file prompts and messages belong to it while it runs.
    const QPointer<QWidget> previous = m_owners[MessageOwner::SettingsDialog];
    setOwnerWindow(MessageOwner::SettingsDialog, &dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    setOwnerWindow(MessageOwner::SettingsDialog, previous);
    if (!accepted) {
        return std::nullopt;
    }
    // The edited record is returned only after OK.
    return dialog.workingCopy();
}

bool QtDesktopFeedback::clipboardHasPicture() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A null MIME object counts as no picture, and either BMP data or any image format counts as
    // one.
    return data != nullptr && (data->hasFormat(BmpMimeType) || data->hasImage());
}

std::optional<ClipboardPicture> QtDesktopFeedback::clipboardPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return std::nullopt;
    }
    if (data->hasFormat(BmpMimeType)) {
        // BMP data that is too short or lacks the signature falls through to the generic image
        // path.
        if (std::optional<ClipboardPicture> picture = pictureFromBmpData(data->data(BmpMimeType))) {
            return picture;
        }
    }
    if (data->hasImage()) {
        std::vector<std::uint8_t> dib = dibFromImage(qvariant_cast<QImage>(data->imageData()));
        // An empty block means the image could not be turned into a DIB, so the generic path gives
        // no picture either.
        if (!dib.empty()) {
            return ClipboardPicture{std::move(dib), std::nullopt};
        }
    }
    return std::nullopt;
}

void QtDesktopFeedback::setOriginalPictureWindow(OriginalPictureWindow* window) {
    m_originalPictureWindow = window;
    // The window also becomes the parent for prompts raised on its behalf.
    setOwnerWindow(MessageOwner::OriginalPictureWindow, window);
}

void QtDesktopFeedback::showOriginalPicture(const SourcePictureSlot& source) {
    // Without a registered window, the request is ignored.
    if (m_originalPictureWindow) {
        m_originalPictureWindow->showPicture(source.dibBlock, source.rowsOffset);
    }
}

void QtDesktopFeedback::runScriptWindow(ProgramState& state) {
    ScriptWindow window(state, *this, ownerWindow(MessageOwner::MainWindow));
    // The window lives on the stack, and its QPointer entry turns null when it is destroyed on
    // return.
    setOwnerWindow(MessageOwner::ScriptWindow, &window);
    window.exec();
}

} // namespace tarvelo
