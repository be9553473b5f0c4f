#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

namespace tarvelo {

class ProgramState;

/// The main window's whole client area, 512 x 424: the current preview (result or source view)
/// or the title picture at twice its size, with the settings read-out over it. Every drawing
/// goes to a back buffer first; painting only copies it, each buffer pixel becoming an exact
/// block on a scaled screen. Takes no keyboard focus.
class MainDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 512;
    static constexpr int Height = 424;
    /// Where the read-out is drawn, clipped: (20, 240) up to, not including, (494, 404).
    static constexpr QRect ReadoutRect{20, 240, 474, 164};

    MainDisplay(const ProgramState& state, QWidget* parent);

    /// Rebuilds the back buffer from the state and shows it.
    void redraw();
    const QImage& backBuffer() const { return m_backBuffer; }

    /// The read-out's font: "ＭＳ ゴシック" 12 pixels, fixed pitch, with the installed Japanese
    /// fixed-pitch fonts as fallbacks, drawn without smoothing.
    static QFont readoutFont();

signals:
    /// A left click anywhere in the display.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawPicture();
    void drawReadout(const QString& text, QColor background);

    const ProgramState& m_state;
    QImage m_title;
    QImage m_backBuffer;
    QFont m_font;
};

} // namespace tarvelo
