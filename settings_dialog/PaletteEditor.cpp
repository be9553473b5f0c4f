// The palette editor of the settings dialog: the 16 swatches, the level trackbars of the
// selected entry, its mode list, "全て同じ許可(&A)" and palette files. Only the swatches that
// change are drawn again; painting copies the whole picture.

#include "formats/PaletteFiles.h"
#include "settings_dialog/SettingsDialog.h"
#include "settings_dialog/SwatchImage.h"
#include "settings_dialog/SwatchWidgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace tarvelo {

namespace {

// Control ids of the red, green and blue level trackbars and of the selected entry's mode list;
// moveLevel tells the channel apart by these ids.
constexpr int RedControl = 1006;
constexpr int GreenControl = 1007;
constexpr int BlueControl = 1008;
constexpr int EntryModeControl = 1030;

// A level from a hand-made record may lie outside 0..7; what is shown is its low three bits,
// as the conversion reads it.
int shownLevel(std::int32_t level) {
    // Casting to unsigned keeps the two's-complement bits, so 9 shows as 1 and -1 shows as 7.
    return static_cast<int>(static_cast<unsigned>(level) & 7u);
}

QString editorText(const char* text) {
    return QCoreApplication::translate("tarvelo::SettingsDialog", text);
}

} // namespace

void SettingsDialog::connectPaletteEditor() {
    m_swatchArea->onClick = [this](int x, int y) { clickSwatchArea(x, y); };
    // valueChanged also fires when code sets a trackbar, which is why selectEntry blocks the
    // trackbars' signals; the list's activated comes only from the user.
    for (const int id : {RedControl, GreenControl, BlueControl}) {
        connect(controlAs<QSlider>(id), &QSlider::valueChanged, this,
                [this, id](int position) { moveLevel(id, position); });
    }
    connect(controlAs<QComboBox>(EntryModeControl), &QComboBox::activated, this,
            [this](int position) { chooseEntryMode(position); });
    connect(controlAs<QPushButton>(1031), &QPushButton::clicked, this,
            [this] { sameModeForAll(); });
    connect(controlAs<QPushButton>(1023), &QPushButton::clicked, this,
            [this] { loadPaletteFile(); });
}

void SettingsDialog::drawSwatch(int entry) {
    // Draws into the swatch picture only; nothing appears on screen until repaintSwatches asks the
    // area to paint.
    tarvelo::drawSwatch(m_swatches, m_settings, entry, m_selectedEntry);
}

void SettingsDialog::drawAllSwatches() {
    for (int entry = 0; entry < 16; ++entry) {
        drawSwatch(entry);
    }
}

void SettingsDialog::selectEntry(int entry, bool moveTrackbars) {
    // The selection changes before the old entry is drawn again, so that entry is drawn against
    // the new selection; when entry equals previous it is simply drawn twice.
    const int previous = m_selectedEntry;
    m_selectedEntry = entry;
    drawSwatch(previous);

    const PaletteEntry& levels = m_settings.palette[static_cast<std::size_t>(entry)];
    const int red = shownLevel(levels.red);
    const int green = shownLevel(levels.green);
    const int blue = shownLevel(levels.blue);
    // When called from moveLevel, the trackbar already stands at the new level and is not moved;
    // when it is moved, its signals are blocked so that moveLevel does not run and write the level
    // back.
    if (moveTrackbars) {
        for (const auto& [id, level] :
             {std::pair{RedControl, red}, {GreenControl, green}, {BlueControl, blue}}) {
            auto* trackbar = controlAs<QSlider>(id);
            const QSignalBlocker quiet(trackbar);
            trackbar->setValue(level);
        }
    }
    setControlText(1009, editorText("COLOR=%1").arg(entry));
    setControlText(1014, editorText("R=%1").arg(red));
    setControlText(1015, editorText("G=%1").arg(green));
    setControlText(1016, editorText("B=%1").arg(blue));
    drawSwatch(entry);

    auto* modes = controlAs<QComboBox>(EntryModeControl);
    const QSignalBlocker quiet(modes);
    const int mode = m_settings.paletteEntryMode[static_cast<std::size_t>(entry)];
    // A stored mode with no list item leaves the list without a selection.
    modes->setCurrentIndex(mode < modes->count() ? mode : -1);
}

void SettingsDialog::clickSwatchArea(int x, int y) {
    selectEntry(swatchEntryAt(x, y, m_swatches.width(), m_swatches.height()), true);
    repaintSwatches();
}

void SettingsDialog::moveLevel(int id, int position) {
    // The position is stored as given in the selected entry's channel, and any id other than red
    // or green is taken as blue; selectEntry then updates the R=, G= and B= labels and the swatch
    // without moving the trackbars.
    PaletteEntry& levels = m_settings.palette[static_cast<std::size_t>(m_selectedEntry)];
    (id == RedControl ? levels.red : id == GreenControl ? levels.green : levels.blue) = position;
    selectEntry(m_selectedEntry, false);
    repaintSwatches();
    showOptionsLine();
}

void SettingsDialog::chooseEntryMode(int position) {
    // -1 means no item, and the record is then left as it is.
    if (position < 0) {
        return;
    }
    m_settings.paletteEntryMode[static_cast<std::size_t>(m_selectedEntry)] =
        static_cast<std::uint8_t>(position);
    // Only the selected entry's mode changes, so only its swatch is drawn again.
    drawSwatch(m_selectedEntry);
    repaintSwatches();
    showOptionsLine();
}

void SettingsDialog::sameModeForAll() {
    const std::uint8_t mode =
        m_settings.paletteEntryMode[static_cast<std::size_t>(m_selectedEntry)];
    for (int entry = 0; entry < 16; ++entry) {
        m_settings.paletteEntryMode[static_cast<std::size_t>(entry)] = mode;
        drawSwatch(entry);
    }
    repaintSwatches();
    showOptionsLine();
}

void SettingsDialog::loadPaletteFile() {
    // The file need not exist to be chosen; one that cannot be read is reported by the reader.
    const std::vector<FileFilter> filters = {
        {editorText("MSXﾊﾟﾚｯﾄﾌｧｲﾙ(*.PL5/*.PL7)").toStdString(), "*.PL5;*.PL7"}};
    const auto name =
        m_prompts.askOpenFileName(MessageOwner::SettingsDialog,
                                  editorText("ﾊﾟﾚｯﾄﾌｧｲﾙ読み込み").toStdString(), filters, false);
    if (!name) {
        return;
    }
    // The reader writes straight into the working copy's palette and reports failures through
    // m_prompts; every swatch is then drawn again, and selectEntry moves the trackbars to the
    // selected entry's new levels.
    readPaletteFile(*name, m_settings.palette, m_prompts);
    drawAllSwatches();
    selectEntry(m_selectedEntry, true);
    repaintSwatches();
    showOptionsLine();
}

} // namespace tarvelo
