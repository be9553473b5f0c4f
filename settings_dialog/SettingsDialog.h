#pragma once

#include "engine/ConversionSettings.h"
#include "engine/UserFeedback.h"

#include <QDialog>
#include <QImage>

#include <map>
#include <optional>

class QString;

namespace tarvelo {

class ColourChooser;
class ColourWell;
class SwatchArea;

/// Dialog 104: edits a working copy of a settings record, its palette included. The caller's
/// record is copied in at construction and never touched; `workingCopy` holds what the dialog
/// shows. Every control is named "c" and its number (`c1024`), the encoder box `cEncoder`. Below
/// the original layout, `cOptions` shows the tarvelo-cli options that make the working copy from
/// the defaults, and `cCopyOptions` copies them.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    /// `prompts` answers the file prompts (owned by `MessageOwner::SettingsDialog`) and shows
    /// the dialog's messages; `chooser` picks the zero colour. Both must outlive the dialog.
    SettingsDialog(const ConversionSettings& record, const QString& caption, UserFeedback& prompts,
                   ColourChooser& chooser, QWidget* owner = nullptr);
    ~SettingsDialog() override;

    const ConversionSettings& workingCopy() const { return m_settings; }
    /// The picture of the 16 palette swatches, as big as the swatch area's inside.
    const QImage& swatchImage() const { return m_swatches; }
    int selectedEntry() const { return m_selectedEntry; }

private:
    void buildControls();
    void connectReactions();
    void connectPaletteEditor();
    QWidget* control(int id) const;
    template <typename Widget> Widget* controlAs(int id) const {
        return qobject_cast<Widget*>(control(id));
    }
    void setControlText(int id, const QString& text);

    void refreshControls();
    void setFlags();
    void setDiffusionControls();
    void fillAndSelectLists();
    void applyEnableRules();
    void repaintSwatches();

    void toggleFlag(int id);
    void chooseList(int id, int position);
    void moveCoefficient(int position);
    void moveCutOff(int position);
    void editCoordinate(int id, const QString& text);
    void chooseZeroColour();
    void saveToFile();
    void loadFromFile();

    // The palette editor.
    void drawSwatch(int entry);
    void drawAllSwatches();
    void selectEntry(int entry, bool moveTrackbars);
    void clickSwatchArea(int x, int y);
    void moveLevel(int id, int position);
    void chooseEntryMode(int position);
    void sameModeForAll();
    void loadPaletteFile();

    // The command-line options that make the working copy.
    void showOptionsLine();
    void copyOptionsLine();

    ConversionSettings m_settings;
    UserFeedback& m_prompts;
    ColourChooser& m_chooser;
    QImage m_swatches;
    int m_selectedEntry = 0;
    std::map<int, QWidget*> m_controls;
    SwatchArea* m_swatchArea = nullptr;
    ColourWell* m_colourWell = nullptr;
};

/// Runs the settings dialog modally over `owner` on a copy of `record` under `caption`. Returns
/// the edited record when it ended with OK (the button or Enter), nothing on cancel (the button,
/// Escape or the close box). `chooser` nothing means the toolkit's colour dialog.
std::optional<ConversionSettings> runSettingsDialog(QWidget* owner,
                                                    const ConversionSettings& record,
                                                    const QString& caption, UserFeedback& prompts,
                                                    ColourChooser* chooser = nullptr);

} // namespace tarvelo
