#include "app/EyedropperDialog.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPoint>

namespace tarvelo {

namespace {

/// The swatch (control 1042): a sunken frame whose inside is painted in one colour on every
/// paint, so that uncovering the dialog shows it again.
class ColorSwatch : public QFrame {
public:
    ColorSwatch(QColor color, QWidget* parent) : QFrame(parent), m_color(color) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(contentsRect(), m_color);
    }

private:
    QColor m_color;
};

/// A sunken read-out label with its control number as its name.
void addValue(QDialog& dialog, int id, const QString& text, QRect place, Qt::Alignment alignment) {
    QLabel* label = addDialogLabel(dialog, text, place, alignment);
    label->setObjectName(QStringLiteral("c%1").arg(id));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Centred in the box's height: the stand-in fonts are taller than the box allows for.
    label->setAlignment(alignment | Qt::AlignVCenter);
}

} // namespace

PickedColor pickedColor(std::uint32_t color, QPoint position) {
    return {color,
            static_cast<std::int32_t>(color & 0xFFu),
            static_cast<std::int32_t>((color >> 8) & 0xFFu),
            static_cast<std::int32_t>((color >> 16) & 0xFFu),
            position.x(),
            position.y()};
}

QString colorCodeText(std::uint32_t color) {
    return QStringLiteral("%1H").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

EyedropperDialog::EyedropperDialog(const PickedColor& picked, QWidget* owner)
    : OkDialog(owner, QStringLiteral("dialog110"), tr("スポイト"), 210, 93) {
    addDialogLabel(*this, tr("色コード"), units().rect(102, 27, 42, 9), Qt::AlignLeft);
    // The channel names begin with an ideographic space, lining them up under "色コード".
    addDialogLabel(*this, tr("　赤"), units().rect(102, 40, 42, 9), Qt::AlignLeft);
    addDialogLabel(*this, tr("　緑"), units().rect(102, 52, 42, 9), Qt::AlignLeft);
    addDialogLabel(*this, tr("　青"), units().rect(102, 63, 42, 9), Qt::AlignLeft);
    addDialogLabel(*this, tr("座標"), units().rect(102, 76, 41, 10), Qt::AlignLeft);

    addValue(*this, 1043, colorCodeText(picked.color), units().rect(146, 27, 57, 10),
             Qt::AlignRight);
    addValue(*this, 1006, QString::number(picked.red), units().rect(146, 39, 57, 10),
             Qt::AlignRight);
    addValue(*this, 1007, QString::number(picked.green), units().rect(146, 52, 57, 10),
             Qt::AlignRight);
    addValue(*this, 1008, QString::number(picked.blue), units().rect(146, 64, 57, 10),
             Qt::AlignRight);
    addValue(*this, 1044, QStringLiteral("(%1,%2)").arg(picked.x).arg(picked.y),
             units().rect(146, 76, 57, 10), Qt::AlignHCenter);

    auto* swatch = new ColorSwatch(QColor(picked.red, picked.green, picked.blue), this);
    swatch->setObjectName(QStringLiteral("c1042"));
    swatch->setGeometry(units().rect(7, 7, 88, 79));
}

} // namespace tarvelo
