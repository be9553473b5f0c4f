#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

#include <functional>

namespace tarvelo {

// The two static frames of the settings dialog (a sunken edge around an inside that the dialog
// paints): the palette swatch area and the zero-colour swatch.

/// Shows the swatch picture at the top-left of its inside and reports clicks in inside
/// coordinates (a click on the edge gives a point just outside the picture).
class SwatchArea : public QFrame {
    Q_OBJECT

public:
    explicit SwatchArea(QWidget* parent);

    /// The picture shown; it must outlive the widget or be replaced.
    void setImage(const QImage* image) { m_image = image; }
    std::function<void(int x, int y)> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage* m_image = nullptr;
};

/// Fills its inside with one colour.
class ColourWell : public QFrame {
    Q_OBJECT

public:
    explicit ColourWell(QWidget* parent);

    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour = Qt::black;
};

} // namespace tarvelo
