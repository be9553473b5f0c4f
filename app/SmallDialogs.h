#pragma once

#include "settings_dialog/DialogUnits.h"

#include <QDialog>
#include <QIcon>

class QLabel;
class QProgressBar;

namespace tarvelo {

/// Gives `dialog` the dialogs' font and a fixed size of `width` x `height` dialog units; returns
/// the units to place its controls with.
DialogUnits layOutDialog(QDialog& dialog, int width, int height);

/// A label of plain text (never markup or mnemonics) at `place`, aligned to its top.
QLabel* addDialogLabel(QDialog& dialog, const QString& text, QRect place, Qt::Alignment alignment);

/// Icon 101 in every size the program carries: its windows' icon and the about box's.
QIcon programIcon();

/// A small dialog that only shows something: `objectName` ("dialog103"), `title` on a caption
/// with a system menu and close box, a fixed size of `width` x `height` dialog units, and one
/// default OK button ("c1") in the top right corner. OK, Enter and the close box close it;
/// Escape does not, as there is no Cancel button.
class OkDialog : public QDialog {
    Q_OBJECT
public:
    OkDialog(QWidget* owner, const QString& objectName, const QString& title, int width,
             int height);

    /// The dialog units its controls are placed in.
    const DialogUnits& units() const { return m_units; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogUnits m_units;
};

/// The about box "バージョン情報" (dialog 103): the program's icon, its name and the version of
/// the build.
class AboutBox : public OkDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner);
};

/// The progress box "しばらくお待ちください" (dialog 105): modeless, without a close box and
/// without input, showing the name of the picture being converted and a bar of 0..100.
class ProgressBox : public QDialog {
    Q_OBJECT
public:
    ProgressBox();

    /// Shown as it is: no mnemonics, no markup.
    void setText(const QString& text);
    /// Moves the bar; returns whether its position changed.
    bool setPercent(int percent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text;
    QProgressBar* m_bar;
};

} // namespace tarvelo
