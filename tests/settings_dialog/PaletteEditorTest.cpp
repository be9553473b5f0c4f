// The palette editor: swatch pixels against a plain drawing of the swatch geometry, selection by
// click, the level trackbars, entry modes and palette files.

#include "settings_dialog/DialogHarness.h"

#include "settings_dialog/SwatchImage.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

namespace tarvelo {

namespace {

using testing::DialogHarness;

// Channel value drawn for each of the eight levels; entryColour indexes it with the low three bits
// of each level.
constexpr int Levels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
// Each mark or frame is a Light stroke flanked by Dark ones.
const QRgb Light = qRgb(255, 255, 240);
const QRgb Dark = qRgb(15, 15, 0);

// Half-open: left and top are inside, right and bottom are the first column and row outside.
struct Box {
    int left, top, right, bottom;
};

// Two rows of eight, entries 0 to 7 on top and 8 to 15 below; edges use width*column/8 in integer
// division, so neighbours share each edge and no column is lost, e.g. at width 225 column 1 spans
// 28 to 56.
Box boxOf(int entry, int width, int height) {
    const int column = entry % 8;
    const bool lower = entry >= 8;
    return {width * column / 8, lower ? height / 2 : 0, width * (column + 1) / 8,
            lower ? height : height / 2};
}

// Only the low three bits of each level pick the colour, so -1 draws as level 7 and 9 as level 1.
QRgb entryColour(const PaletteEntry& entry) {
    return qRgb(Levels[entry.red & 7], Levels[entry.green & 7], Levels[entry.blue & 7]);
}

// A swatch's marks stay inside its own box.
void put(QImage& image, const Box& box, int x, int y, QRgb colour) {
    // Clipping to the swatch's box rather than the image lets a line start on the right edge, the
    // neighbour's first column, without touching the neighbour.
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
        image.setPixel(x, y, colour);
    }
}

// From the first point up to the second, excluded: one pixel per unit along the longer axis, the
// nearest on the other, an exact half going to the smaller coordinate.
void line(QImage& image, const Box& box, int x0, int y0, int x1, int y1, QRgb colour) {
    // steps is the longer span, so a zero-length line draws nothing; e.g. (0, 0) to (4, 2) gives
    // four points, with y values 0, 0.5, 1 and 1.5 becoming 0, 0, 1 and 1.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i < steps; ++i) {
        const double x = x0 + static_cast<double>(i) * (x1 - x0) / steps;
        const double y = y0 + static_cast<double>(i) * (y1 - y0) / steps;
        put(image, box, static_cast<int>(std::ceil(x - 0.5)), static_cast<int>(std::ceil(y - 0.5)),
            colour);
    }
}

// A hollow rectangle covers its left and top edges and the last column and row before its right
// and bottom edges.
void frame(QImage& image, const Box& box, const Box& rect, QRgb colour) {
    // Only edge pixels are set, so a rectangle one pixel wide or high is all edge and an empty one
    // draws nothing.
    for (int x = rect.left; x < rect.right; ++x) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            const bool edge =
                x == rect.left || x == rect.right - 1 || y == rect.top || y == rect.bottom - 1;
            if (edge) {
                put(image, box, x, y, colour);
            }
        }
    }
}

// Reference drawing of all 16 swatches: the fill, then the diagonal, then the bar, then the
// selection frames, so later marks cover earlier ones.
QImage expectedSwatches(const ConversionSettings& s, int selected, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int k = 0; k < 16; ++k) {
        const Box b = boxOf(k, width, height);
        for (int y = b.top; y < b.bottom; ++y) {
            for (int x = b.left; x < b.right; ++x) {
                image.setPixel(x, y, entryColour(s.palette[static_cast<std::size_t>(k)]));
            }
        }
        const int mode = s.paletteEntryMode[static_cast<std::size_t>(k)];
        // The diagonal marks mode 1 entries, and entry 0 when skipColorZero is set; it runs from
        // the top-right corner to the bottom-left, with Dark copies shifted one pixel toward the
        // top-left and toward the bottom-right.
        if (mode == 1 || (k == 0 && s.skipColorZero != 0)) {
            line(image, b, b.right, b.top, b.left, b.bottom, Light);
            line(image, b, b.right - 1, b.top, b.left, b.bottom - 1, Dark);
            line(image, b, b.right, b.top + 1, b.left + 1, b.bottom, Dark);
        }
        // The bar marks mode 2 entries, and every entry when allFixedPalette is set: a Light row
        // at the middle m with Dark rows above and below; other modes such as 7 get no mark.
        if (mode == 2 || s.allFixedPalette != 0) {
            const int m = (b.top + b.bottom) / 2;
            line(image, b, b.left, m, b.right, m, Light);
            line(image, b, b.left, m + 1, b.right, m + 1, Dark);
            line(image, b, b.left, m - 1, b.right, m - 1, Dark);
        }
        // The selected swatch gets a Dark outline on its own border and a Light outline one pixel
        // inside.
        if (k == selected) {
            frame(image, b, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, Light);
            frame(image, b, b, Dark);
        }
    }
    return image;
}

/// Empty when equal, else where the first difference is.
QString firstDifference(const QImage& actual, const QImage& expected) {
    // Sizes are compared first so pixel() is never read outside either image.
    if (actual.size() != expected.size()) {
        return QStringLiteral("size differs");
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                // Reports the first mismatch in row-major order, with colours as six hex digits
                // and alpha masked off.
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y) & 0xFFFFFFu, 6, 16)
                    .arg(expected.pixel(x, y) & 0xFFFFFFu, 6, 16);
            }
        }
    }
    return {};
}

// do/while(false) makes the macro a single statement; QVERIFY2 records the failure and returns
// from the enclosing function, so later cases in that function are skipped.
#define COMPARE_SWATCHES(actual, expected, what)                                                   \
    do {                                                                                           \
        const QString difference = firstDifference(actual, expected);                              \
        QVERIFY2(difference.isEmpty(),                                                             \
                 qPrintable(QString(what) + QStringLiteral(": ") + difference));                   \
    } while (false)

// Entry k gets mode k % 3, so modes 0, 1 and 2 repeat: entry 8 has 2, entry 9 has 0, entry 10 has
// 1.
ConversionSettings mixedModes() {
    ConversionSettings record;
    for (std::size_t k = 0; k < 16; ++k) {
        record.paletteEntryMode[k] = static_cast<std::uint8_t>(k % 3);
    }
    return record;
}

// Swatch-image coordinates start at the contents rectangle inside the frame's border; this shifts
// them to the widget's coordinates.
QPoint insideToWidget(const DialogHarness& harness, int x, int y) {
    return harness.find<QFrame>(1013)->contentsRect().topLeft() + QPoint(x, y);
}

// Clicks the centre of the entry's box, computed from the dialog's actual image size.
void clickEntry(const DialogHarness& harness, int entry) {
    const QImage& image = harness.dialog.swatchImage();
    const Box b = boxOf(entry, image.width(), image.height());
    QTest::mouseClick(harness.find<QWidget>(1013), Qt::LeftButton, {},
                      insideToWidget(harness, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
}

QString label(const DialogHarness& harness, int id) {
    return harness.find<QLabel>(id)->text();
}

} // namespace

// QTest slots, each run as a test function by qExec; they share only the temporary folder.
class PaletteEditorTest : public QObject {
    Q_OBJECT

private slots:
    void swatchesFollowTheGeometry();
    void changedSwatchesMatchAWholeRedraw();
    void clickSelectsTheSwatchUnderTheCursor();
    void levelTrackbarsEditTheSelectedEntry();
    void strayLevelsAreShownByTheirLowBits();
    void paletteFileReplacesTheColours();

private:
    // Holds the palette files the tests write.
    QTemporaryDir m_folder;
};

void PaletteEditorTest::swatchesFollowTheGeometry() {
    ConversionSettings skipZero;
    skipZero.skipColorZero = 1;
    ConversionSettings allFixed = mixedModes();
    allFixed.allFixedPalette = 1;
    ConversionSettings odd = mixedModes();
    odd.paletteEntryMode[4] = 7; // no mark for a mode the program never stores
    // Out-of-range levels must be drawn by their low bits, as entryColour does.
    odd.palette[5] = {.green = 9, .red = -1, .blue = 12};
    const struct {
        const char* name;
        ConversionSettings record;
    } records[] = {{"defaults", {}},
                   {"modes 0, 1, 2", mixedModes()},
                   {"skipColorZero", skipZero},
                   {"allFixedPalette", allFixed},
                   {"odd values", odd}};
    // The dialog's size at common fonts, odd sizes, and swatches taller than wide.
    const QSize sizes[] = {{225, 54}, {193, 51}, {200, 50}, {24, 7}, {100, 90}, {131, 36}};
    for (const auto& r : records) {
        for (const QSize size : sizes) {
            for (int selected = 0; selected < 16; ++selected) {
                // The magenta fill makes any pixel that drawSwatch leaves unset show up as a
                // difference.
                QImage image(size, QImage::Format_RGB32);
                image.fill(qRgb(255, 0, 255));
                // Entries are drawn one at a time in index order, so marks clipped to their own
                // box must not spill into a neighbour drawn earlier.
                for (int k = 0; k < 16; ++k) {
                    drawSwatch(image, r.record, k, selected);
                }
                COMPARE_SWATCHES(image,
                                 expectedSwatches(r.record, selected, size.width(), size.height()),
                                 QStringLiteral("%1 at %2x%3, entry %4 selected")
                                     .arg(QLatin1String(r.name))
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(selected));
            }
        }
    }
}

void PaletteEditorTest::changedSwatchesMatchAWholeRedraw() {
    // Entry i gets red i % 8, blue 7 - i % 8 and green i / 2, in the two-byte layout
    // paletteFileReplacesTheColours spells out.
    const QString palettePath = m_folder.filePath(QStringLiteral("gradient.PL5"));
    {
        QFile file(palettePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (char i = 0; i < 16; ++i) {
            file.putChar(static_cast<char>((i % 8) * 16 + (7 - i % 8)));
            file.putChar(static_cast<char>(i / 2));
        }
    }
    DialogHarness harness(mixedModes());
    const QImage& image = harness.dialog.swatchImage();
    QVERIFY(!image.isNull());
    // The image is held by reference, so each check compares the dialog's latest drawing with a
    // full reference drawing of its current settings and selection.
    const auto check = [&](const char* step) {
        COMPARE_SWATCHES(image,
                         expectedSwatches(harness.settings(), harness.dialog.selectedEntry(),
                                          image.width(), image.height()),
                         QLatin1String(step));
    };
    check("start");
    // The not-used diagonal starts on the right edge, the first column of the right neighbour:
    // swatch 9 drawn after swatch 10 must leave 10 as it is.
    clickEntry(harness, 10);
    check("entry 10 selected");
    clickEntry(harness, 9);
    check("entry 9 selected");
    // List 1030 holds the entry modes by position; position 1 gives the selected entry mode 1.
    harness.choose(1030, 1);
    check("entry 9 not used");
    // Selecting away and back redraws entry 9's diagonal both with and without the selection
    // frame.
    clickEntry(harness, 10);
    clickEntry(harness, 9);
    check("back to entry 9");
    // Slider 1006 is the red level of the selected entry, so its fill changes.
    harness.find<QSlider>(1006)->setValue(7);
    check("red level moved");
    harness.choose(1030, 2);
    QCOMPARE(harness.settings().paletteEntryMode[9], std::uint8_t{2});
    QCOMPARE(harness.settings().paletteEntryMode[8], std::uint8_t{2}); // untouched (8 % 3)
    check("entry 9 fixed");
    harness.choose(1030, 1);
    // Button 1031 copies the selected entry's mode, here 1, to every entry.
    harness.find<QPushButton>(1031)->click();
    for (const std::uint8_t mode : harness.settings().paletteEntryMode) {
        QCOMPARE(mode, std::uint8_t{1});
    }
    check("all not used");
    // Check boxes 1005 and 1034 toggle allFixedPalette and skipColorZero, which mark every swatch
    // or swatch 0 at once.
    harness.find<QCheckBox>(1005)->click();
    check("all fixed on");
    harness.find<QCheckBox>(1034)->click();
    check("colour 0 skipped");
    harness.find<QCheckBox>(1005)->click();
    harness.find<QCheckBox>(1034)->click();
    check("both off");
    // The queued answer makes the open prompt return the file written above; button 1023 loads it.
    harness.prompts.openAnswers.push_back(palettePath.toStdString());
    harness.find<QPushButton>(1023)->click();
    check("palette file");
}

void PaletteEditorTest::clickSelectsTheSwatchUnderTheCursor() {
    ConversionSettings record;
    record.palette[15] = {.green = 2, .red = 4, .blue = 6};
    DialogHarness harness(record);
    const QImage& image = harness.dialog.swatchImage();
    const int w = image.width();
    const int h = image.height();
    // Points map to entries by the same boxes as boxOf: the last pixel of a column, such as w / 8
    // - 1, still belongs to the left entry.
    const struct {
        int x, y, entry;
    } cases[] = {
        {0, 0, 0},
        {w / 8 - 1, h / 2 - 1, 0},
        {w / 8, 0, 1},
        {w - 1, h - 1, 15},
        {0, h / 2, 8},
        {w * 5 / 8, h / 2 - 1, 5},
        {w - 1, 0, 7},
        // On the sunken edge: the nearest swatch. (The widget's (0, 0) would stand for its
        // centre in a test click.)
        {-1, -1, 0},
        {w + 1, h + 1, 15},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(harness.find<QWidget>(1013), Qt::LeftButton, {},
                          insideToWidget(harness, c.x, c.y));
        QVERIFY2(harness.dialog.selectedEntry() == c.entry,
                 qPrintable(QStringLiteral("(%1, %2)").arg(c.x).arg(c.y)));
        // Label 1009 shows the selected entry's number after each click.
        QCOMPARE(label(harness, 1009), QStringLiteral("COLOR=%1").arg(c.entry));
    }
    // Entry 15 is selected last: its levels are shown and its frame drawn, entry 0's is gone.
    QCOMPARE(label(harness, 1014), QStringLiteral("R=4"));
    QCOMPARE(label(harness, 1015), QStringLiteral("G=2"));
    QCOMPARE(label(harness, 1016), QStringLiteral("B=6"));
    QCOMPARE(harness.find<QSlider>(1006)->value(), 4);
    QCOMPARE(harness.find<QSlider>(1007)->value(), 2);
    QCOMPARE(harness.find<QSlider>(1008)->value(), 6);
    const QLabel* number = harness.find<QLabel>(1009);
    QVERIFY(number->width() >= number->sizeHint().width()); // "COLOR=15" is not cut off
    const Box fifteen = boxOf(15, w, h);
    QCOMPARE(image.pixel(fifteen.left, fifteen.top), Dark);
    QCOMPARE(image.pixel(0, 0), entryColour(record.palette[0]));
}

void PaletteEditorTest::levelTrackbarsEditTheSelectedEntry() {
    DialogHarness harness;
    clickEntry(harness, 3);
    const PaletteEntry before = harness.settings().palette[3];
    QSlider* red = harness.find<QSlider>(1006);
    // Holding the slider down makes position changes a drag; after release red 7 must be stored
    // while green and blue keep their values.
    red->setSliderDown(true);
    red->setSliderPosition(5); // dragging: the text follows the thumb
    QCOMPARE(label(harness, 1014), QStringLiteral("R=5"));
    red->setSliderPosition(7);
    red->setSliderDown(false);
    const PaletteEntry& after = harness.settings().palette[3];
    QCOMPARE(after.red, 7);
    QCOMPARE(after.green, before.green);
    QCOMPARE(after.blue, before.blue);
    QCOMPARE(label(harness, 1014), QStringLiteral("R=7"));
    const QImage& image = harness.dialog.swatchImage();
    const Box b = boxOf(3, image.width(), image.height());
    // Red level 7 shows as red channel 255 at the swatch centre.
    QCOMPARE(qRed(image.pixel((b.left + b.right) / 2, (b.top + b.bottom) / 2)), 255);

    // setValue without a drag changes blue at once; entry 2 shows that only the selected entry is
    // edited.
    harness.find<QSlider>(1008)->setValue(0);
    QCOMPARE(harness.settings().palette[3].blue, 0);
    QCOMPARE(label(harness, 1016), QStringLiteral("B=0"));
    QCOMPARE(harness.settings().palette[2], ConversionSettings().palette[2]);
}

void PaletteEditorTest::strayLevelsAreShownByTheirLowBits() {
    ConversionSettings record;
    // -1 and 9 show as levels 7 and 1 through their low three bits, and 8 as 0; mode 5 matches no
    // position, so the list shows none (-1).
    record.palette[0] = {.green = 9, .red = -1, .blue = 8};
    record.paletteEntryMode[0] = 5;
    const DialogHarness harness(record);
    QCOMPARE(harness.find<QSlider>(1006)->value(), 7);
    QCOMPARE(harness.find<QSlider>(1007)->value(), 1);
    QCOMPARE(harness.find<QSlider>(1008)->value(), 0);
    QCOMPARE(label(harness, 1014), QStringLiteral("R=7"));
    QCOMPARE(label(harness, 1015), QStringLiteral("G=1"));
    QCOMPARE(harness.find<QComboBox>(1030)->currentIndex(), -1);
    const QImage& image = harness.dialog.swatchImage();
    // Pixel (3, 3) lies in swatch 0's fill: levels 7, 1 and 0 give channels 255, 36 and 0.
    QCOMPARE(image.pixel(3, 3), qRgb(255, 36, 0));
}

void PaletteEditorTest::paletteFileReplacesTheColours() {
    // Entry i: red i % 8, green 7 - i % 8, blue (i + 2) % 8, plus bits the levels ignore.
    QByteArray bytes;
    for (int i = 0; i < 16; ++i) {
        // Entry 4, for example, gives 0x88 | 0x40 | 6 = 0xCE and 0xF8 | 3 = 0xFB, which load as
        // red 4, blue 6 and green 3, the values the sliders check below.
        bytes.append(static_cast<char>(0x88 | (i % 8) << 4 | (i + 2) % 8));
        bytes.append(static_cast<char>(0xF8 | (7 - i % 8)));
    }
    const QString path = m_folder.filePath(QStringLiteral("levels.PL7"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ConversionSettings record = mixedModes();
    DialogHarness harness(record);
    // Entry 4 is selected first so that the sliders must follow the loaded levels of the selected
    // entry.
    clickEntry(harness, 4);
    harness.prompts.openAnswers.push_back(path.toStdString());
    harness.find<QPushButton>(1023)->click();

    // mustExist is false, so the prompt can return a path that does not exist, and loading it is
    // reported below.
    const auto& prompt = harness.prompts.openPrompts.at(0);
    QCOMPARE(prompt.title, std::string("ﾊﾟﾚｯﾄﾌｧｲﾙ読み込み"));
    QCOMPARE(prompt.filters.at(0).description, std::string("MSXﾊﾟﾚｯﾄﾌｧｲﾙ(*.PL5/*.PL7)"));
    QCOMPARE(prompt.filters.at(0).patterns, std::string("*.PL5;*.PL7"));
    QVERIFY(!prompt.mustExist);
    for (int i = 0; i < 16; ++i) {
        const PaletteEntry expected{.green = 7 - i % 8, .red = i % 8, .blue = (i + 2) % 8};
        QVERIFY2(harness.settings().palette[static_cast<std::size_t>(i)] == expected,
                 qPrintable(QString::number(i)));
    }
    // Loading changes only the levels; the entry modes stay as mixedModes set them.
    QVERIFY(harness.settings().paletteEntryMode == record.paletteEntryMode);
    QCOMPARE(harness.dialog.selectedEntry(), 4);
    QCOMPARE(harness.find<QSlider>(1006)->value(), 4);
    QCOMPARE(harness.find<QSlider>(1007)->value(), 3);
    QCOMPARE(harness.find<QSlider>(1008)->value(), 6);
    QCOMPARE(label(harness, 1015), QStringLiteral("G=3"));

    // A file that cannot be read is reported and changes nothing; a cancelled prompt neither.
    const ConversionSettings loaded = harness.settings();
    const std::string missing = m_folder.filePath(QStringLiteral("none.PL5")).toStdString();
    harness.prompts.openAnswers.push_back(missing);
    // The first click gets the missing path and fails with one message; the second has no queued
    // answer, counts as a cancel and reports nothing.
    harness.find<QPushButton>(1023)->click();
    harness.find<QPushButton>(1023)->click();
    QVERIFY(harness.settings() == loaded);
    QCOMPARE(harness.prompts.messages.size(), std::size_t{1});
    QCOMPARE(harness.prompts.messages[0].text, missing + " の読み込みに失敗しました。");
}

// Runs this suite with the command-line arguments; qExec returns nonzero when any test fails.
int runPaletteEditorTests(int argc, char** argv) {
    PaletteEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tarvelo

#include "PaletteEditorTest.moc"
