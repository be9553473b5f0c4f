#pragma once

#include "app/EyedropperDialog.h"

#include <QMainWindow>
#include <QPixmap>

#include <cstdint>
#include <optional>
#include <span>

class QAction;

namespace tarvelo {

/// The client area of the original-picture window: the picture stretched over the whole area
/// without smoothing, the eyedropper pointer over it, and a click that opens the eyedropper.
class OriginalPictureView : public QWidget {
    Q_OBJECT
public:
    explicit OriginalPictureView(QWidget* parent);

    void setPicture(QPixmap picture);
    const QPixmap& picture() const { return m_picture; }

    /// The colour this view shows at `position` (its own coordinates) at this moment, read
    /// back from its rendering, with the position; `UnreadableColor` outside the view.
    PickedColor pickColor(QPoint position);

signals:
    /// A left click at `position`.
    void clicked(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
};

/// The original-picture window "ｵﾘｼﾞﾅﾙ画像" (menu 109): shows a copy of a source picture as it was
/// loaded, at its own size or doubled, in a sizable window owned by the main window. Closing it
/// only hides it; the next picture shows it again.
class OriginalPictureWindow : public QMainWindow {
    Q_OBJECT
public:
    /// Created hidden, without a picture, as a window of its own that `owner` owns.
    explicit OriginalPictureWindow(QWidget* owner);

    /// Shows a copy of `dibBlock` (a packed DIB as the source store holds it) with the client
    /// area at the picture's size. A block that cannot be shown leaves the old picture, and the
    /// window is not shown.
    void showPicture(std::span<const std::uint8_t> dibBlock,
                     std::optional<std::uint32_t> rowsOffset = std::nullopt);
    /// "等倍表示" and "２倍表示": the client area at once or twice the last picture's size.
    void showActualSize();
    void showDoubleSize();

    OriginalPictureView& view() const { return *m_view; }
    /// The menu's actions: "action40002", "action40019", "action40024".
    QAction* action(int command) const;

private:
    void buildMenu();
    void resizeClientArea(QSize size);
    void openEyedropper(QPoint position);

    OriginalPictureView* m_view;
    QSize m_pictureSize;
};

} // namespace tarvelo
