/*
 * Builds the program's small fixed-size dialogs, with every position given in dialog units.
 * layOutDialog sets a dialog's font and fixed size and returns the units that all later placements
 * use, so it runs before any control is positioned. OkDialog adds a default OK button and swallows
 * Escape, and AboutBox builds on it with the icon, the name and the version. ProgressBox is a
 * modeless box that cannot be closed, with a framed text label and a 0..100 bar that are changed
 * through setText and setPercent.
 */
#include "app/SmallDialogs.h"

#include "resources/Resources.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tarvelo {

// The font is set before DialogUnits is built from dialog.font(), so the fixed size and every rect
// made from the returned units scale with that font.
DialogUnits layOutDialog(QDialog& dialog, int width, int height) {
    dialog.setFont(dialogFont());
    const DialogUnits units(dialog.font());
    dialog.setFixedSize(units.x(width), units.y(height));
    return units;
}

QLabel* addDialogLabel(QDialog& dialog, const QString& text, QRect place, Qt::Alignment alignment) {
    auto* label = new QLabel(text, &dialog);
    label->setTextFormat(Qt::PlainText);
    // AlignTop is added to whatever horizontal alignment the caller gives; ProgressBox replaces
    // the whole alignment afterwards.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

QIcon programIcon() {
    QIcon icon;
    // Each file adds one size to the same icon, so a request such as pixmap(32, 32) picks among
    // all of them.
    for (const QString& file : programIconPaths()) {
        icon.addFile(file);
    }
    return icon;
}

OkDialog::OkDialog(QWidget* owner, const QString& objectName, const QString& title, int width,
                   int height)
    : QDialog(owner), m_units(layOutDialog(*this, width, height)) {
    setObjectName(objectName);
    setWindowTitle(title);
    // CustomizeWindowHint limits the frame to the hints listed: a title, a system menu and a close
    // button, with no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("c1"));
    // With AboutBox's 210-unit width, the button's right edge at 203 leaves a 7-unit margin, the
    // same as its top.
    ok->setGeometry(m_units.rect(153, 7, 50, 14));
    // As the default button, OK is pressed by Enter, which then runs accept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void OkDialog::keyPressEvent(QKeyEvent* event) {
    // No Cancel button: Escape leaves the dialog open.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key stops it before QDialog::keyPressEvent, which would reject the dialog
        // on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

AboutBox::AboutBox(QWidget* owner)
    : OkDialog(owner, QStringLiteral("dialog103"), tr("バージョン情報"), 210, 51) {
    auto* icon = new QLabel(this);
    const QRect iconPlace = units().rect(7, 7, 20, 20);
    // Only the top-left corner comes from dialog units; the size stays at 32 x 32 pixels so the
    // pixmap is not scaled with the font.
    icon->setGeometry(iconPlace.x(), iconPlace.y(), 32, 32);
    icon->setPixmap(programIcon().pixmap(32, 32));

    addDialogLabel(*this, QStringLiteral("Tarvelo converter"), units().rect(36, 7, 108, 9),
                   Qt::AlignLeft);
    addDialogLabel(*this, tr("Version %1").arg(QStringLiteral(TARVELO_VERSION)),
                   units().rect(62, 19, 81, 8), Qt::AlignRight);
}

// With no owner it is a top-level window of its own.
ProgressBox::ProgressBox() : QDialog(nullptr) {
    setObjectName(QStringLiteral("dialog105"));
    setWindowTitle(tr("しばらくお待ちください"));
    // A caption without a system menu, and so without a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // As a modeless dialog it does not block input to other windows while it is shown.
    setModal(false);
    const DialogUnits units = layOutDialog(*this, 223, 43);

    m_text = addDialogLabel(*this, QString(), units.rect(7, 7, 209, 10), Qt::AlignLeft);
    // Centred in its height: a framed label indents top-aligned text from the top edge too,
    // which pushes the name's descenders under the frame.
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setObjectName(QStringLiteral("c1020"));
    m_text->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("c1021"));
    m_bar->setGeometry(units.rect(7, 22, 209, 14));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
}

void ProgressBox::setText(const QString& text) {
    m_text->setText(text);
}

bool ProgressBox::setPercent(int percent) {
    // An unchanged value returns false, so a caller can tell whether the bar moved.
    if (m_bar->value() == percent) {
        return false;
    }
    m_bar->setValue(percent);
    return true;
}

void ProgressBox::closeEvent(QCloseEvent* event) {
    // Only the end of the conversion removes the box.
    event->ignore();
}

void ProgressBox::keyPressEvent(QKeyEvent* event) {
    // Escape would reject a dialog; this one takes no input.
    event->accept();
}

} // namespace tarvelo
