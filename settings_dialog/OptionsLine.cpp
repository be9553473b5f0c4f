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
    const std::string options = settingsToOptionLine(m_settings);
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
