#pragma once

#include "app/Commands.h"
#include "app/DesktopFeedback.h"
#include "engine/ConversionSettings.h"
#include "pipeline/ConversionPipeline.h"
#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"

#include <functional>
#include <string>
#include <vector>

namespace tarvelo {

/// The desktop program's lasting state and every command of its main window, without widgets:
/// the current settings and `settingsChanged`, both stores with the display state, and the
/// conversion requests. Windows only turn gestures into calls and this state into pixels; all
/// talk with the person goes through the injected `DesktopFeedback`.
class ProgramState {
public:
    /// `settingsPath` is the default settings file, read at start and written at exit when the
    /// settings changed (TARVELO.TVL in the current directory for the program).
    explicit ProgramState(DesktopFeedback& feedback, std::string settingsPath = "TARVELO.TVL");
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    /// Reads the default settings file into the current settings; `settingsChanged` is set
    /// exactly when that failed, so a missing file is created at exit.
    void loadDefaultSettings();
    /// The end of the program: frees every preview and writes the settings file when the
    /// settings changed (atomically; a failure is silent). Later calls do nothing.
    void shutdown();

    /// Converts picture files in order with the current settings under one progress box,
    /// stopping at the first that cannot be loaded (the command line and a drop of files).
    void convertFiles(const std::vector<std::string>& paths);

    /// Runs one command of the main window. A command whose enabling rule is not met, and every
    /// command while a conversion runs, does nothing. `Exit` belongs to the window.
    void runCommand(Command command);
    /// The menu-state rule: Paste needs a picture on the clipboard, the preview commands a
    /// current preview; the rest are always enabled.
    bool isCommandEnabled(Command command) const;
    /// The click in the main display: Settings with no preview current, else Re-convert.
    void clickInDisplay();

    /// True while a conversion runs; no command starts meanwhile.
    bool isConverting() const { return m_converting; }

    const ConversionSettings& currentSettings() const { return m_settings; }
    bool settingsChanged() const { return m_settingsChanged; }
    const SourcePictureStore& sources() const { return m_sources; }
    const PreviewStore& previews() const { return m_previews; }

    /// The services a conversion started elsewhere (a script run) uses: the stores, the
    /// feedback, the progress bar of whatever progress box is open, and the display redraw.
    ConversionServices conversionServices();

    /// First line of the read-out without its brackets: "設定" with no preview current, else
    /// the source's file name (or "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ画像") with "(position/count) [変換結果]" or
    /// "[変換元]".
    std::string readoutHeader() const;
    /// The whole read-out: the header with the settings shown (the current ones with no
    /// preview current, else the preview's).
    std::string readoutText() const;

    /// Called whenever the main display must be drawn again.
    void setRedrawHandler(std::function<void()> redraw) { m_redraw = std::move(redraw); }

private:
    void open();
    void paste();
    void showNextPreview();
    void showPreviousPreview();
    void toggleSourceView();
    void toggleSettingsText();
    void clearPreview();
    void clearAllPreviews();
    void save(bool askForNames);
    void restoreDefaults();
    void editSettings();
    void reconvert();
    void showOriginalPicture();

    /// Converts the picture of `sourceIndex` (one reference held for the request) and passes
    /// that reference to the stored preview, or releases it when none was stored.
    void convertHeldPicture(ConversionSettings& settings, int sourceIndex);
    int loadPicture(const std::string& path);
    void redraw();

    DesktopFeedback& m_feedback;
    std::string m_settingsPath;
    ConversionSettings m_settings;
    bool m_settingsChanged = false;
    SourcePictureStore m_sources;
    PreviewStore m_previews{m_sources};
    bool m_converting = false;
    bool m_shutDown = false;
    std::function<void()> m_redraw;
};

} // namespace tarvelo
