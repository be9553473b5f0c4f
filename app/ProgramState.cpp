/*
 * Carries out the main window's commands as plain calls on the source store, the preview store and
 * the injected feedback, with no widgets of its own. Each conversion request (files, Open, Paste,
 * Re-convert) marks the program busy through a scoped guard, opens a progress box, converts, and
 * closes the box. The source reference the request holds either passes to a stored preview or is
 * released. `runCommand` is the one entry that checks the busy flag and the enabling rule before
 * dispatching. Settings are read by `loadDefaultSettings` and written once by `shutdown`, and
 * display changes end in `redraw`, which calls the handler the window installed.
 */
#include "app/ProgramState.h"

#include "engine/ScreenGeometry.h"
#include "engine/SettingsText.h"
#include "formats/ScreenFileWriter.h"
#include "qtimage/QtPictureIo.h"

#include <QtGlobal>

#include <cstdio>

namespace tarvelo {

namespace {

// Texts of the main window's questions and titles (UTF-8, translated where they are shown).
constexpr const char* ClearQuestion =
    QT_TRANSLATE_NOOP("Messages", "表示中のプレビューを削除します。\nよろしいですか？");
constexpr const char* ClearAllQuestion =
    QT_TRANSLATE_NOOP("Messages", "記憶しているプレビューをすべて削除します。\nよろしいですか？");
constexpr const char* RestoreDefaultsQuestion =
    QT_TRANSLATE_NOOP("Messages", "デフォルトの設定に戻しますか？");
constexpr const char* ConfirmCaption = QT_TRANSLATE_NOOP("Messages", "確認");
// These two are not marked with QT_TRANSLATE_NOOP, so translation tools do not collect them. The
// feedback still passes them through translate, which returns them unchanged when no translation
// exists.
constexpr const char* WarningCaption = "Warning";
constexpr const char* ErrorCaption = "Error";
constexpr const char* OpenTitle = QT_TRANSLATE_NOOP("Messages", "ファイルを開く");
constexpr const char* BmpFilterName = QT_TRANSLATE_NOOP("Messages", "Windows画像ﾌｧｲﾙ");
constexpr const char* OtherPicturesFilterName = QT_TRANSLATE_NOOP("Messages", "その他の画像ﾌｧｲﾙ");
constexpr const char* ClipboardProgressText = QT_TRANSLATE_NOOP("Messages", "クリップボード内画像");
constexpr const char* SettingsCaption = QT_TRANSLATE_NOOP("Messages", "設定");
constexpr const char* ReconvertCaption = QT_TRANSLATE_NOOP("Messages", "再変換");

/// Marks the program busy for one conversion request, so that no second command starts while
/// the progress box repaints.
class ConversionGuard {
public:
    // The flag is set here and cleared in the destructor, so every way out of a request ends the
    // busy state, including an early return or an exception.
    explicit ConversionGuard(bool& converting) : m_converting(converting) { m_converting = true; }
    ~ConversionGuard() { m_converting = false; }
    ConversionGuard(const ConversionGuard&) = delete;
    ConversionGuard& operator=(const ConversionGuard&) = delete;

private:
    bool& m_converting;
};

/// The name of a picture without its folders; a clipboard picture has no path.
std::string pictureName(const std::string& path) {
    // An empty path marks a picture that came from no file, such as a pasted one, so a fixed name
    // stands in for the file name.
    if (path.empty()) {
        return "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ画像";
    }
    // Only '/' counts as a separator: "pics/cat.bmp" gives "cat.bmp", and a path with no slash is
    // returned whole.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The Open dialog's filters: BMP and DIB first, then one filter that joins every other readable
// suffix. For example, the suffixes {"bmp", "png", "jpg"} give a second filter of "*.png;*.jpg".
std::vector<FileFilter> openFilters() {
    std::vector<FileFilter> filters{{BmpFilterName, "*.BMP;*.DIB"}};
    std::string others;
    for (const std::string& suffix : readablePictureSuffixes()) {
        // Lowercase "bmp" and "dib" are skipped because the first filter already covers them.
        if (suffix == "bmp" || suffix == "dib") {
            continue;
        }
        // The first suffix gets "*." and each later one gets ";*.", so the list never starts with
        // a semicolon.
        others += (others.empty() ? "*." : ";*.") + suffix;
    }
    // When there is no other suffix, the second filter is left out rather than shown empty.
    if (!others.empty()) {
        filters.push_back({OtherPicturesFilterName, others});
    }
    return filters;
}

} // namespace

ProgramState::ProgramState(DesktopFeedback& feedback, std::string settingsPath)
    : m_feedback(feedback), m_settingsPath(std::move(settingsPath)) {
    // Dropped PNG, JPEG, ... files convert too, read as 24-bit DIB blocks.
    m_sources.setOtherPictureReader(readPictureAsDib);
}

void ProgramState::loadDefaultSettings() {
    m_settingsChanged = !loadSettingsFile(m_settings, m_settingsPath);
}

void ProgramState::shutdown() {
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    // Previews are freed before the settings are written, since each stored preview holds a
    // reference into the source store.
    m_previews.freeAllPreviews();
    if (m_settingsChanged) {
        saveSettingsFile(m_settings, m_settingsPath);
        // This is cleared whether or not the write worked, because the result of saveSettingsFile
        // is not looked at.
        m_settingsChanged = false;
    }
}

ConversionServices ProgramState::conversionServices() {
    // Of the three value-initialised members, progress and redrawMainDisplay are filled in just
    // below.
    ConversionServices services{m_sources, m_previews, m_feedback, {}, {}, {}};
    // This forwards each percentage to whatever progress box is open and always returns true. It
    // captures this, so the services must not be used after this state is gone.
    services.progress = [this](std::int32_t percent) {
        m_feedback.setProgressPercent(percent);
        return true;
    };
    services.redrawMainDisplay = [this] { redraw(); };
    return services;
}

int ProgramState::loadPicture(const std::string& path) {
    const int index = m_sources.loadPictureFile(path, m_feedback);
    // A negative index means the load failed. The error box is shown here, and the index is
    // returned as it is so that callers can test it.
    if (index < 0) {
        m_feedback.showMessage(SourceLoadFailedMessage, ErrorCaption, MessageOwner::MainWindow);
    }
    return index;
}

void ProgramState::convertHeldPicture(ConversionSettings& settings, int sourceIndex) {
    ConversionServices services = conversionServices();
    // When no preview stored the result, nothing else took over the reference the load gave, so it
    // is dropped here. Otherwise it now belongs to the preview.
    if (!convertPicture(settings, sourceIndex, services).storedPreview()) {
        m_sources.releaseSource(sourceIndex);
    }
}

void ProgramState::convertFiles(const std::vector<std::string>& paths) {
    // While busy, or with nothing to convert, no progress box is opened.
    if (m_converting || paths.empty()) {
        return;
    }
    ConversionGuard guard(m_converting);
    // One box serves the whole batch. It opens with the first path, and each later file only
    // changes its text and resets its percentage.
    m_feedback.openProgressBox(paths.front());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (i > 0) {
            m_feedback.setProgressText(path);
            m_feedback.setProgressPercent(0);
        }
        const int index = loadPicture(path);
        // The batch stops at the first file that fails to load. For example, with a, b and c where
        // b is unreadable, a is converted, the error for b is shown, and c is never tried. The
        // break still reaches closeProgressBox.
        if (index < 0) {
            break;
        }
        convertHeldPicture(m_settings, index);
    }
    m_feedback.closeProgressBox();
}

void ProgramState::open() {
    const std::optional<std::string> path =
        m_feedback.askOpenFileName(MessageOwner::MainWindow, OpenTitle, openFilters(), true);
    if (!path) {
        return;
    }
    const int index = loadPicture(*path);
    // A failed load has already been reported, and no progress box has been opened yet.
    if (index < 0) {
        return;
    }
    // Loading runs before the busy flag and the box are set up; only the conversion runs under
    // them.
    ConversionGuard guard(m_converting);
    m_feedback.openProgressBox(*path);
    convertHeldPicture(m_settings, index);
    m_feedback.closeProgressBox();
}

void ProgramState::paste() {
    std::optional<ClipboardPicture> picture = m_feedback.clipboardPicture();
    if (!picture) {
        return;
    }
    // The clipboard's DIB block goes into the source store with its optional row offset, just as a
    // loaded file would.
    const int index = m_sources.adoptDibBlock(picture->dibBlock, picture->rowsOffset);
    if (index < 0) {
        m_feedback.showMessage(SourceLoadFailedMessage, ErrorCaption, MessageOwner::MainWindow);
        return;
    }
    // A clipboard picture has no name to make output names from: the writer asks for them.
    ConversionSettings settings = m_settings;
    // This is done on a copy, so the current settings keep their own autoFileName.
    settings.autoFileName = 0;
    ConversionGuard guard(m_converting);
    m_feedback.openProgressBox(ClipboardProgressText);
    convertHeldPicture(settings, index);
    m_feedback.closeProgressBox();
}

void ProgramState::runCommand(Command command) {
    // Every command goes through this check, including the display click, so nothing starts while
    // a conversion's progress box is being repainted.
    if (m_converting || !isCommandEnabled(command)) {
        return;
    }
    switch (command) {
    case Command::Open:
        open();
        break;
    case Command::Exit:
        break;
    case Command::Settings:
        editSettings();
        break;
    case Command::About:
        m_feedback.showAboutBox();
        break;
    case Command::RestoreDefaults:
        restoreDefaults();
        break;
    case Command::NextPreview:
        showNextPreview();
        break;
    case Command::PreviousPreview:
        showPreviousPreview();
        break;
    case Command::ClearPreview:
        clearPreview();
        break;
    case Command::Save:
        save(false);
        break;
    case Command::Reconvert:
        reconvert();
        break;
    case Command::ClearAllPreviews:
        clearAllPreviews();
        break;
    case Command::Paste:
        paste();
        break;
    case Command::SaveAs:
        save(true);
        break;
    case Command::ToggleSourceView:
        toggleSourceView();
        break;
    case Command::ToggleSettingsText:
        toggleSettingsText();
        break;
    case Command::ShowOriginalPicture:
        showOriginalPicture();
        break;
    case Command::ScriptMode:
        m_feedback.runScriptWindow(*this);
        break;
    }
}

bool ProgramState::isCommandEnabled(Command command) const {
    switch (command) {
    case Command::Paste:
        // The clipboard is asked at the moment of the call, so the rule follows whatever another
        // program has just copied.
        return m_feedback.clipboardHasPicture();
    case Command::NextPreview:
    case Command::PreviousPreview:
    case Command::ToggleSourceView:
    case Command::ShowOriginalPicture:
    case Command::ClearPreview:
    case Command::ClearAllPreviews:
    case Command::Save:
    case Command::SaveAs:
    case Command::Reconvert:
        // A negative current index means no preview is shown, which disables every command that
        // works on one.
        return m_previews.currentPreview() >= 0;
    case Command::Open:
    case Command::Exit:
    case Command::Settings:
    case Command::About:
    case Command::RestoreDefaults:
    case Command::ToggleSettingsText:
    case Command::ScriptMode:
        return true;
    }
    // This is reached only for a value that matches no case, and such a value is disabled.
    return false;
}

void ProgramState::clickInDisplay() {
    // The click goes through runCommand, so the busy flag and the enabling rules apply to it as
    // they do to the menu.
    runCommand(m_previews.currentPreview() < 0 ? Command::Settings : Command::Reconvert);
}

void ProgramState::showNextPreview() {
    m_previews.setCurrentPreview(m_previews.nextPreview(m_previews.currentPreview()));
    redraw();
}

void ProgramState::showPreviousPreview() {
    m_previews.setCurrentPreview(m_previews.previousPreview(m_previews.currentPreview()));
    redraw();
}

void ProgramState::toggleSourceView() {
    m_previews.setShowSource(!m_previews.showSource());
    redraw();
}

void ProgramState::toggleSettingsText() {
    m_previews.setShowSettingsText(!m_previews.showSettingsText());
    redraw();
}

void ProgramState::clearPreview() {
    // Nothing is freed unless the person confirms. Which preview becomes current afterwards is
    // left to the store.
    if (!m_feedback.askYesNo(ClearQuestion, WarningCaption, MessageOwner::MainWindow)) {
        return;
    }
    m_previews.freePreview(m_previews.currentPreview());
    redraw();
}

void ProgramState::clearAllPreviews() {
    if (!m_feedback.askYesNo(ClearAllQuestion, WarningCaption, MessageOwner::MainWindow)) {
        return;
    }
    m_previews.freeAllPreviews();
    redraw();
}

void ProgramState::save(bool askForNames) {
    // Reached only through runCommand, which has already checked that a current preview exists, so
    // the index passed to slot is valid.
    const PreviewSlot& preview = m_previews.slot(m_previews.currentPreview());
    // Bytes per line and the line count come from the same settings the preview was encoded with,
    // so the written files match encodedData.
    ConversionSettings settings = preview.settings;
    if (askForNames) {
        // As with Paste, clearing autoFileName makes the writer ask for each output name.
        settings.autoFileName = 0;
    }
    // The writer reports its own failures.
    writeScreenFiles(MessageOwner::MainWindow, m_sources.slot(preview.sourceIndex).path,
                     preview.encodedData, bytesPerLineFor(settings),
                     screenGeometryFor(settings).lines, settings, m_feedback);
}

void ProgramState::restoreDefaults() {
    if (!m_feedback.askYesNo(RestoreDefaultsQuestion, ConfirmCaption, MessageOwner::MainWindow)) {
        return;
    }
    resetSettings(m_settings);
    // Marked changed, so the reset settings are written at exit.
    m_settingsChanged = true;
    // The read-out shows the current settings when no preview is current: keep it true.
    redraw();
}

void ProgramState::editSettings() {
    const std::optional<ConversionSettings> edited =
        m_feedback.editSettings(m_settings, SettingsCaption, MessageOwner::MainWindow);
    if (!edited) {
        return;
    }
    // OK counts as a change even when nothing was edited: the file is written at exit.
    m_settingsChanged = true;
    m_settings = *edited;
    redraw();
}

void ProgramState::reconvert() {
    // sourceIndex is copied below before the conversion starts, so the request no longer depends
    // on this slot reference once the preview store changes.
    const PreviewSlot& preview = m_previews.slot(m_previews.currentPreview());
    const std::optional<ConversionSettings> edited =
        m_feedback.editSettings(preview.settings, ReconvertCaption, MessageOwner::MainWindow);
    if (!edited) {
        return;
    }
    // A record of this request's own: the current settings are not touched.
    ConversionSettings settings = *edited;
    const int sourceIndex = preview.sourceIndex;
    ConversionGuard guard(m_converting);
    m_feedback.openProgressBox(m_sources.slot(sourceIndex).path);
    // The old preview keeps its own reference; a new preview needs one more.
    const bool keepsPreview = (settings.outputTarget & OutputToPreview) != 0;
    if (keepsPreview) {
        m_sources.addSourceReference(sourceIndex);
    }
    ConversionServices services = conversionServices();
    // A reference is released only when one was added above and no preview took it.
    if (!convertPicture(settings, sourceIndex, services).storedPreview() && keepsPreview) {
        m_sources.releaseSource(sourceIndex);
    }
    m_feedback.closeProgressBox();
}

void ProgramState::showOriginalPicture() {
    const PreviewSlot& preview = m_previews.slot(m_previews.currentPreview());
    // The feedback hands the slot's DIB block to the original-picture window, which makes its own
    // copy to show.
    m_feedback.showOriginalPicture(m_sources.slot(preview.sourceIndex));
}

std::string ProgramState::readoutHeader() const {
    const int current = m_previews.currentPreview();
    if (current < 0) {
        // This is the caption constant as written; it is not translated here.
        return SettingsCaption;
    }
    const PreviewSlot& preview = m_previews.slot(current);
    // The widest text fits easily: two ints and "変換結果" (12 bytes in UTF-8) come to about 40 bytes.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "(%d/%d) [%s]", m_previews.previewPosition(current),
                  m_previews.previewCount(), m_previews.showSource() ? "変換元" : "変換結果");
    // For example, "pics/cat.bmp" at position 2 of 5, showing the result, gives "cat.bmp(2/5)
    // [変換結果]".
    return pictureName(m_sources.slot(preview.sourceIndex).path) + numbers;
}

std::string ProgramState::readoutText() const {
    const int current = m_previews.currentPreview();
    // The header and the settings are taken from the same current preview, or both fall back to
    // the current settings.
    return buildSettingsText(readoutHeader(),
                             current < 0 ? m_settings : m_previews.slot(current).settings);
}

void ProgramState::redraw() {
    // The handler may not be installed yet. Calling an empty std::function would throw, so it is
    // tested first.
    if (m_redraw) {
        m_redraw();
    }
}

} // namespace tarvelo
