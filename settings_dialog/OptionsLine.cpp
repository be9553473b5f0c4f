// The row under the settings dialog's own layout: the tarvelo-cli command line that makes the
// working copy, for people who convert in batches, kept up to date with every change.

#include "formats/SettingsOptions.h"
#include "settings_dialog/SettingsDialog.h"
#include "settings_dialog/SettingsDialogTemplate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace tarvelo {

void SettingsDialog::showOptionsLine() {
    // The command line makes records as a settings file loads them; a caller's record with a
    // value no file loads (a palette level outside 0..7) is shown as saving and loading it
    // would leave it.
    ConversionSettings loadable = m_settings;
    normaliseSettings(loadable);
    const std::string options = settingsToOptionLine(loadable);
    QString line = QStringLiteral("tarvelo-cli");
    if (!options.empty()) {
        line += QLatin1Char(' ') + QString::fromStdString(options);
    }
    auto* field = controlAs<QLineEdit>(OptionsLineControl);
    field->setText(line);
    field->setCursorPosition(0);
}

void SettingsDialog::copyOptionsLine() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(controlAs<QLineEdit>(OptionsLineControl)->text());
    }
}

} // namespace tarvelo
