#include "settings_dialog/SwatchWidgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarvelo {

namespace {

void makeSunkenFrame(QFrame& frame) {
    frame.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame.setLineWidth(2);
}

} // namespace

SwatchArea::SwatchArea(QWidget* parent) : QFrame(parent) {
    makeSunkenFrame(*this);
}

void SwatchArea::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_image != nullptr && !m_image->isNull()) {
        QPainter painter(this);
        painter.drawImage(contentsRect().topLeft(), *m_image);
    }
}

void SwatchArea::mousePressEvent(QMouseEvent* event) {
    // A double click arrives as a second press (the toolkit's default double-click handling),
    // which selects the same swatch again: it counts as one click.
    if (event->button() == Qt::LeftButton && onClick) {
        const QPoint inside = event->position().toPoint() - contentsRect().topLeft();
        onClick(inside.x(), inside.y());
    }
}

ColourWell::ColourWell(QWidget* parent) : QFrame(parent) {
    makeSunkenFrame(*this);
}

void ColourWell::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void ColourWell::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), m_colour);
}

} // namespace tarvelo
