#include "app/MainDisplay.h"

#include "app/Fonts.h"
#include "app/ProgramState.h"
#include "engine/PreviewRenderer.h"
#include "resources/Resources.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace tarvelo {

namespace {

static_assert(MainDisplay::Width == PreviewWidth && MainDisplay::Height == PreviewHeight,
              "the display shows the stored 512 x 424 pictures dot for dot");

constexpr int TitleWidth = 256;
constexpr int TitleHeight = 212;
const QColor ReadoutBlue(0, 0, 120);
const QColor ReadoutRed(120, 0, 0);

/// The title picture stretched to the display, every dot becoming 2 x 2. Should it not load,
/// the display is dark blue behind the read-out.
QImage stretchedTitle() {
    QImage title(QString::fromLatin1(TitlePicturePath));
    if (title.isNull()) {
        title = QImage(TitleWidth, TitleHeight, QImage::Format_RGB32);
        title.fill(ReadoutBlue);
    }
    title = title.convertToFormat(QImage::Format_RGB32);
    QImage stretched(MainDisplay::Width, MainDisplay::Height, QImage::Format_RGB32);
    for (int y = 0; y < MainDisplay::Height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(
            title.constScanLine(y * title.height() / MainDisplay::Height));
        auto* to = reinterpret_cast<QRgb*>(stretched.scanLine(y));
        for (int x = 0; x < MainDisplay::Width; ++x) {
            to[x] = from[x * title.width() / MainDisplay::Width];
        }
    }
    return stretched;
}

} // namespace

MainDisplay::MainDisplay(const ProgramState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_title(stretchedTitle()),
      m_backBuffer(Width, Height, QImage::Format_RGB32), m_font(readoutFont()) {
    setObjectName(QStringLiteral("mainDisplay"));
    setAccessibleName(tr("プレビュー"));
    setFixedSize(Width, Height);
    setFocusPolicy(Qt::NoFocus);
    // The back buffer covers every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    redraw();
}

QFont MainDisplay::readoutFont() {
    QFont font = fixedPitchJapaneseFont(12);
    // Crisp white dots on the cells, as bitmap fonts draw them.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void MainDisplay::redraw() {
    drawPicture();
    const PreviewStore& previews = m_state.previews();
    const QColor background =
        previews.currentPreview() >= 0 && previews.showSource() ? ReadoutRed : ReadoutBlue;
    const QString text = QString::fromStdString(m_state.readoutText());
    if (previews.showSettingsText()) {
        drawReadout(text, background);
    }
    // What a screen reader, or a test from outside, learns of the display.
    setAccessibleDescription(text);
    update();
}

void MainDisplay::drawPicture() {
    const PreviewStore& previews = m_state.previews();
    const int current = previews.currentPreview();
    if (current < 0) {
        m_backBuffer = m_title.copy();
        return;
    }
    const PreviewSlot& slot = previews.slot(current);
    const std::vector<RgbPixel>& pixels =
        previews.showSource() ? slot.sourcePixels : slot.resultPixels;
    if (pixels.size() != static_cast<std::size_t>(Width) * Height) {
        m_backBuffer.fill(Qt::black);
        return;
    }
    for (int y = 0; y < Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_backBuffer.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const RgbPixel pixel = pixels[static_cast<std::size_t>(y * Width + x)];
            line[x] = qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel));
        }
    }
}

void MainDisplay::drawReadout(const QString& text, QColor background) {
    QPainter painter(&m_backBuffer);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    painter.setClipRect(ReadoutRect);
    const QFontMetrics metrics(m_font, &m_backBuffer);
    // The font is asked for 12-pixel character cells, so the 13 lines fit the rectangle's 164
    // rows. The fallback fonts claim taller lines (IPAGothic 12.9 pixels) though their glyphs
    // take 11 rows at this size; their line gap must not push the last line out.
    const int cellHeight = m_font.pixelSize();
    const int baseline = cellHeight - metrics.descent();
    // Top-left aligned, broken only at line breaks, each line's character cells filled.
    int top = ReadoutRect.top();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (top > ReadoutRect.bottom()) {
            break;
        }
        if (!line.isEmpty()) {
            painter.fillRect(ReadoutRect.left(), top, metrics.horizontalAdvance(line), cellHeight,
                             background);
            painter.drawText(ReadoutRect.left(), top + baseline, line);
        }
        top += cellHeight;
    }
}

void MainDisplay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // No smoothing: on a scaled screen each buffer pixel becomes a block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(event->rect(), m_backBuffer, event->rect());
}

void MainDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}

} // namespace tarvelo
