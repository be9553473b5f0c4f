#include "app/OriginalPictureWindow.h"

#include "qtimage/QtPictureIo.h"
#include "resources/Resources.h"

#include <QAction>
#include <QCursor>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace tarvelo {

namespace {

constexpr int CloseCommand = 40002;
constexpr int ActualSizeCommand = 40019;
constexpr int DoubleSizeCommand = 40024;

QString actionName(int command) {
    return QStringLiteral("action%1").arg(command);
}

} // namespace

OriginalPictureView::OriginalPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("originalPicture"));
    // The picture covers every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The eyedropper over the picture only; the frame and the menu bar keep the usual pointer.
    setCursor(QCursor(QPixmap(QString::fromLatin1(EyedropperCursorPath)), EyedropperHotSpot.x(),
                      EyedropperHotSpot.y()));
}

void OriginalPictureView::setPicture(QPixmap picture) {
    m_picture = std::move(picture);
    update();
}

PickedColor OriginalPictureView::pickColor(QPoint position) {
    if (!rect().contains(position)) {
        return pickedColor(UnreadableColor, position);
    }
    // What the view shows there: its own rendering of that dot, scaled as it is on the screen.
    const QImage dot = grab(QRect(position, QSize(1, 1))).toImage();
    if (dot.isNull()) {
        return pickedColor(UnreadableColor, position);
    }
    const QRgb shown = dot.pixel(0, 0);
    const auto color = static_cast<std::uint32_t>(qRed(shown)) |
                       static_cast<std::uint32_t>(qGreen(shown)) << 8 |
                       static_cast<std::uint32_t>(qBlue(shown)) << 16;
    return pickedColor(color, position);
}

void OriginalPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // Stretched or shrunk to whatever the client area is, proportions not kept, dots repeated
    // or left out rather than blended.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(rect(), m_picture);
}

void OriginalPictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked(event->position().toPoint());
    }
}

OriginalPictureWindow::OriginalPictureWindow(QWidget* owner) : QMainWindow(owner) {
    setObjectName(QStringLiteral("originalPictureWindow"));
    setWindowTitle(tr("ｵﾘｼﾞﾅﾙ画像"));
    // A window of its own kept above its owner: caption, system menu, sizing border and a
    // minimise box, but no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_view = new OriginalPictureView(this);
    setCentralWidget(m_view);
    buildMenu();
    connect(m_view, &OriginalPictureView::clicked, this, &OriginalPictureWindow::openEyedropper);
}

void OriginalPictureWindow::buildMenu() {
    // Menu 109: "閉じる(&X)" stands on the menu bar itself, beside the "機能(&F)" popup.
    QAction* close = menuBar()->addAction(tr("閉じる(&X)"));
    close->setObjectName(actionName(CloseCommand));
    connect(close, &QAction::triggered, this, &QWidget::hide);

    QMenu* functions = menuBar()->addMenu(tr("機能(&F)"));
    QAction* actual = functions->addAction(tr("等倍表示"));
    actual->setObjectName(actionName(ActualSizeCommand));
    connect(actual, &QAction::triggered, this, &OriginalPictureWindow::showActualSize);
    QAction* doubled = functions->addAction(tr("２倍表示"));
    doubled->setObjectName(actionName(DoubleSizeCommand));
    connect(doubled, &QAction::triggered, this, &OriginalPictureWindow::showDoubleSize);
}

QAction* OriginalPictureWindow::action(int command) const {
    return findChild<QAction*>(actionName(command));
}

void OriginalPictureWindow::showPicture(std::span<const std::uint8_t> dibBlock,
                                        std::optional<std::uint32_t> rowsOffset) {
    // A copy of its own: clearing the preview the picture came from leaves it shown.
    QImage image = imageFromDib(dibBlock, rowsOffset);
    const QSize size = image.size();
    // Converted in place where the platform can, so a large picture is not held twice.
    QPixmap picture = QPixmap::fromImage(std::move(image));
    if (picture.isNull()) {
        return;
    }
    m_pictureSize = size;
    m_view->setPicture(std::move(picture));
    showActualSize();
    show();
    raise();
    activateWindow();
}

void OriginalPictureWindow::showActualSize() {
    resizeClientArea(m_pictureSize);
}

void OriginalPictureWindow::showDoubleSize() {
    resizeClientArea(2 * m_pictureSize);
}

void OriginalPictureWindow::resizeClientArea(QSize size) {
    if (size.isEmpty()) {
        return;
    }
    // The menu bar stands above the picture, as tall as the layout makes it at that width (a
    // narrow window may wrap it): lay the window out at each size tried and make up the
    // difference, until the picture has the size asked for.
    for (int attempt = 0; attempt < 3; ++attempt) {
        layout()->invalidate();
        layout()->activate();
        const QSize difference = size - m_view->size();
        if (difference.isNull()) {
            return;
        }
        resize(this->size() + difference);
    }
}

void OriginalPictureWindow::openEyedropper(QPoint position) {
    const PickedColor picked = m_view->pickColor(position);
    EyedropperDialog dialog(picked, this);
    dialog.exec();
}

} // namespace tarvelo
