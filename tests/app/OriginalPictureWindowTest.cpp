/*
 * Drives the original-picture window through Qt Test, showing bitmaps built by makeDib, grabbing
 * what the view paints and comparing it dot for dot with colours worked out in the test. It also
 * checks the window's sizing, that closing only hides it, what the eyedropper reads, and the
 * dialog a click in the view opens. Helpers in the anonymous namespace build shapes, grab the view
 * as RGB32 and report the first mismatching dot. ShownWindow shows a picture and waits for
 * exposure before any size check or grab. The last test connects a MainWindow, ProgramState and
 * QtDesktopFeedback, activating the main window before it sends keys.
 */
#include "AppTestSupport.h"

#include "app/EyedropperDialog.h"
#include "app/MainWindow.h"
#include "app/OriginalPictureWindow.h"
#include "app/QtDesktopFeedback.h"
#include "resources/Resources.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

/// A 24-bit picture's shape.
DibShape rgb24(int width, int height) {
    // Only width and height are set; every other DibShape field keeps whatever DibShape defaults
    // to.
    DibShape shape;
    shape.width = width;
    shape.height = height;
    return shape;
}

// Splits an RgbPixel into its channels with redOf, greenOf and blueOf and repacks them as a QRgb,
// the form QImage::pixel returns, so palette entries can be compared with grabbed dots.
QRgb rgbOf(RgbPixel pixel) {
    return qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel));
}

/// What the view shows, pixel for pixel.
QImage shownPicture(const OriginalPictureWindow& window) {
    // grab renders the view as it currently paints; converting to RGB32 makes pixel return opaque
    // 0xFFrrggbb values that compare equal to qRgb results whatever the screen's native format.
    return window.view().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// The first dot where `shown` differs from `expected(x, y)`, as "(x, y) shown #rrggbb
/// expected #rrggbb"; empty when every dot matches. `shown` must be the picture's size.
QString firstDifference(const QImage& shown, QSize size,
                        const std::function<QRgb(int, int)>& expected) {
    // A size mismatch is reported before any dot is read, so the loop below never reads outside
    // shown.
    if (shown.size() != size) {
        return QStringLiteral("shown %1 x %2").arg(shown.width()).arg(shown.height());
    }
    // Rows are scanned top to bottom and dots left to right, so the reported dot is the top-most,
    // then left-most mismatch; a 203 x 61 picture compares at most 12383 dots.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // expected is called again to build the message, so it must give the same value on
            // each call for a dot.
            if (shown.pixel(x, y) != expected(x, y)) {
                return QStringLiteral("(%1, %2) shown %3 expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(shown.pixel(x, y)).name(), QColor(expected(x, y)).name());
            }
        }
    }
    // An empty QString is the success signal that callers test with isEmpty inside QVERIFY2.
    return {};
}

/// A window shown with `dib`, exposed.
struct ShownWindow {
    // A null owner leaves the window top-level and unowned.
    OriginalPictureWindow window{nullptr};
    // showPicture both loads the picture and shows the window; waiting for exposure lets later
    // size checks and grabs see the laid-out window. A failing QVERIFY here only returns from the
    // constructor, so the failure is recorded while the test body still goes on.
    explicit ShownWindow(const std::vector<std::uint8_t>& dib) {
        window.showPicture(dib);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// A picture whose dot (10, 5) alone is pure green, on black.
const std::vector<std::uint8_t> GreenDotPicture =
    makeDib(rgb24(200, 100), [](int x, int y) { return x == 10 && y == 5 ? 0x00FF00u : 0u; });

/// What a click in the view opened: the dialog's values, whether Escape left it open and
/// whether `close` closed it. The dialog is closed in any case.
struct DialogSeen {
    // Object name of the active modal widget found after the click; stays empty if none appeared
    // within the wait.
    QString name;
    QString title;
    // The dialog's parent widget, compared with the window to check which window owns the dialog.
    QWidget* owner = nullptr;
    // Each entry is the text of the QLabel named "c" plus the id, in this fixed order, or an empty
    // string when no such label exists.
    QStringList values; // controls 1043, 1006, 1007, 1008, 1044
    // Colour at the centre of the c1042 child's grab; stays an invalid QColor when no such child
    // exists.
    QColor swatch;
    // Read from isVisible right after Escape, so true means Escape did not close the dialog.
    bool openAfterEscape = false;
    // True when the dialog was hidden after the caller's close action ran.
    bool closed = false;
};

// The inspection is queued on a zero-delay timer before the click because the click may not return
// until the dialog closes; the timer then runs from whichever event loop is spinning and closes
// the dialog itself.
DialogSeen clickAndClose(OriginalPictureView& view, QPoint at,
                         const std::function<void(QWidget*)>& close) {
    DialogSeen seen;
    // The lambda fills seen through a reference, and the caller reads seen only after mouseClick
    // has returned.
    QTimer::singleShot(0, qApp, [&] {
        QWidget* dialog = nullptr;
        // Polls up to 100 times with 20 ms waits, about two seconds, for a modal widget; qWait
        // keeps processing events so the dialog can open meanwhile.
        for (int wait = 0; wait < 100 && dialog == nullptr; ++wait) {
            QTest::qWait(20);
            dialog = QApplication::activeModalWidget();
        }
        // With no dialog every field keeps its default, so the caller's comparisons fail instead
        // of the test waiting on.
        if (dialog == nullptr) {
            return;
        }
        seen.name = dialog->objectName();
        seen.title = dialog->windowTitle();
        seen.owner = dialog->parentWidget();
        for (const int id : {1043, 1006, 1007, 1008, 1044}) {
            const auto* label = dialog->findChild<QLabel*>(QStringLiteral("c%1").arg(id));
            // A missing label still adds an empty string, so values always has five entries in the
            // id order.
            seen.values.append(label != nullptr ? label->text() : QString());
        }
        // The swatch is painted in the colour whenever it is drawn.
        if (auto* swatch = dialog->findChild<QWidget*>(QStringLiteral("c1042"))) {
            // The centre pixel avoids any border the swatch draws round its colour.
            seen.swatch =
                swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2);
        }
        // Escape is sent and visibility read before the caller's action, so openAfterEscape
        // reflects Escape alone.
        QTest::keyClick(dialog, Qt::Key_Escape);
        seen.openAfterEscape = dialog->isVisible();
        // The caller's own way to dismiss, such as the Return key or the close box.
        close(dialog);
        seen.closed = !dialog->isVisible();
        // Closing again whatever close did ends the dialog in every case, so the click that opened
        // it can return.
        dialog->close();
    });
    // The left click at the given view coordinates is what opens the dialog.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    return seen;
}

} // namespace

// Each private slot is one Qt Test case run by QTest::qExec; every case builds its own window.
class OriginalPictureWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowHasMenu109AndStartsHidden();
    void clientAreaIsOnceOrTwiceThePicture();
    void showsTheDotsOfEveryKindOfPicture();
    void showsACopyStretchedToAnySize();
    void eyedropperReadsTheShownColourAndPosition();
    void eyedropperDialogShowsTheValuesAndIgnoresEscape();
    void showOriginalPictureShowsTheCurrentSourceAndMainKeysAct();
};

// Checks the window before anything is shown: hidden, owned yet a separate window, minimizable but
// not maximizable, resizable, with a menu bar of one plain action and one two-item menu whose
// actions are the objects window.action returns for their ids.
void OriginalPictureWindowTest::windowHasMenu109AndStartsHidden() {
    QWidget owner;
    OriginalPictureWindow window(&owner);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("ｵﾘｼﾞﾅﾙ画像"));
    QCOMPARE(window.parentWidget(), &owner);
    QVERIFY(window.isWindow());
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.minimumSize() != window.maximumSize()); // sizable

    // The bar's first entry is a bare action with no menu, so choosing it acts at once.
    const QList<QAction*> bar = window.menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->text(), QStringLiteral("閉じる(&X)"));
    QCOMPARE(bar[0], window.action(40002));
    QVERIFY(bar[0]->menu() == nullptr);
    QCOMPARE(bar[1]->menu()->title(), QStringLiteral("機能(&F)"));
    const QList<QAction*> functions = bar[1]->menu()->actions();
    QCOMPARE(functions.size(), 2);
    QCOMPARE(functions[0]->text(), QStringLiteral("等倍表示"));
    // Comparing action pointers, not just texts, ties each menu entry to the id lookup the other
    // tests use to trigger it.
    QCOMPARE(functions[0], window.action(40019));
    QCOMPARE(functions[1]->text(), QStringLiteral("２倍表示"));
    QCOMPARE(functions[1], window.action(40024));

    // The eyedropper pointer, tip at its lower-left corner, over the picture only.
    const QCursor cursor = window.view().cursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), EyedropperHotSpot);
    // Cursors are set per widget, so checking the window and the menu bar separately shows the
    // eyedropper cursor is set on the view alone.
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(window.menuBar()->cursor().shape(), Qt::ArrowCursor);
}

// At 1x the view is exactly the picture's size and sits directly under the menu bar; the two
// function actions switch between doubled and normal size.
void OriginalPictureWindowTest::clientAreaIsOnceOrTwiceThePicture() {
    ShownWindow shown(makeDib(rgb24(320, 240), [](int, int) { return 0x123456u; }));
    OriginalPictureWindow& window = shown.window;
    QVERIFY(window.isVisible());
    QCOMPARE(window.view().size(), QSize(320, 240));
    // bottom() is the last row inside the menu bar, so adding 1 means the view starts with no gap
    // and no overlap.
    QCOMPARE(window.view().geometry().top(), window.menuBar()->geometry().bottom() + 1);

    window.action(40024)->trigger();
    // QTRY_COMPARE retries while events are processed, since the resize may arrive after trigger
    // returns.
    QTRY_COMPARE(window.view().size(), QSize(640, 480));
    window.action(40019)->trigger();
    QTRY_COMPARE(window.view().size(), QSize(320, 240));

    // Closing, by the close box or by "閉じる(&X)", only hides; the next picture shows it again.
    window.close();
    QVERIFY(!window.isVisible());
    window.showPicture(makeDib(rgb24(300, 200), [](int, int) { return 0u; }));
    QVERIFY(window.isVisible());
    QTRY_COMPARE(window.view().size(), QSize(300, 200));
    window.action(40002)->trigger();
    QVERIFY(!window.isVisible());

    // A block that cannot be shown (cut short) leaves the old picture, and the window hidden.
    std::vector<std::uint8_t> cut = makeDib(rgb24(50, 50), [](int, int) { return 0xFFFFFFu; });
    // Truncated to 100 bytes, the block holds far fewer bytes than a 50 x 50 picture's dots need
    // at 24 bits, with each row padded to 152 bytes.
    cut.resize(100);
    window.showPicture(cut);
    QVERIFY(!window.isVisible());
    // picture() still has the last good picture's 300 x 200, so a failed show changes neither the
    // picture nor the visibility.
    QCOMPARE(window.view().picture().size(), QSize(300, 200));
}

// Builds one picture per bit depth and masking scheme at an odd size and shows each at 1x in the
// same window. Every grabbed dot is compared with a colour that the case's own formula computes
// from the stored value, and a failing case names itself in the QVERIFY2 message.
void OriginalPictureWindowTest::showsTheDotsOfEveryKindOfPicture() {
    // Odd widths leave padding at the end of every row; each kind is checked dot for dot at 1x
    // against colours worked out here from what the dots hold.
    constexpr int Width = 203;
    constexpr int Height = 61;
    // A 256-entry palette whose red rises as green falls and whose blue steps by three modulo 256,
    // so neighbouring indices differ in every channel; index 2 is (2, 253, 6).
    std::vector<RgbPixel> colours256;
    for (std::uint32_t k = 0; k < 256; ++k) {
        colours256.push_back(makeRgbPixel(k, 255 - k, (k * 3) & 0xFF));
    }
    // The 4-bit palette is the first 16 entries of the 8-bit one.
    const std::vector<RgbPixel> colours16(colours256.begin(), colours256.begin() + 16);
    // Scales a 5-bit field to 0 to 255 with truncating division: 31 gives 255 and 16 gives 131;
    // level6 likewise gives 129 for 32.
    auto level5 = [](std::uint32_t v) { return static_cast<int>(v * 255 / 31); };
    auto level6 = [](std::uint32_t v) { return static_cast<int>(v * 255 / 63); };
    // Cycles palette indices along rows and columns; dot (2, 1) with 16 colours gives (14 + 13) %
    // 16 = 11.
    auto index = [](int x, int y, std::uint32_t count) {
        return static_cast<std::uint32_t>(x * 7 + y * 13) % count;
    };
    // The arithmetic is unsigned, so the value wraps modulo 2^32; the cases mask it down to their
    // own width.
    auto word = [](int x, int y) {
        return static_cast<std::uint32_t>(x * 2654435761u + y * 40503u);
    };
    // dot gives the raw value stored at a dot, either a palette index or a packed colour, and
    // expected turns that value into the QRgb the view should show, so each case states its
    // decoding apart from the window's code.
    struct Case {
        const char* name;
        DibShape shape;
        std::function<std::uint32_t(int, int)> dot;
        std::function<QRgb(std::uint32_t)> expected;
    };
    // Palettes are given as RgbPixel values, where 0x0000FF is red, as the 1-bit expected lambda
    // and the eyedropper's colour codes show, while the 24-bit and 32-bit dot values read as
    // 0xRRGGBB.
    const Case cases[] = {
        {"1 bit",
         {Width, Height, 1, {0x0000FF, 0xFF0000}, {}},
         [&](int x, int y) { return index(x, y, 2); },
         [](std::uint32_t v) { return v == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }},
        {"4 bits",
         {Width, Height, 4, colours16, {}},
         [&](int x, int y) { return index(x, y, 16); },
         [&](std::uint32_t v) { return rgbOf(colours16[v]); }},
        {"8 bits",
         {Width, Height, 8, colours256, {}},
         [&](int x, int y) { return index(x, y, 256); },
         [&](std::uint32_t v) { return rgbOf(colours256[v]); }},
        // Without masks 16 bits are 5-5-5, the top bit unused.
        {"16 bits 5-5-5",
         {Width, Height, 16, {}, {}},
         [&](int x, int y) { return word(x, y) & 0xFFFF; },
         [&](std::uint32_t v) {
             // Dot (0, 1) holds 40503 (0x9E37), giving fields 7, 17 and 23 with the top bit
             // ignored, so the expected colour is (57, 139, 189).
             return qRgb(level5((v >> 10) & 31), level5((v >> 5) & 31), level5(v & 31));
         }},
        {"16 bits 5-6-5 fields",
         {Width, Height, 16, {}, std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}},
         [&](int x, int y) { return word(x, y) & 0xFFFF; },
         [&](std::uint32_t v) {
             // v >> 11 needs no mask because v is already cut to 16 bits; for 0x9E37 the fields
             // are 19, 49 and 23, expected as (156, 198, 189).
             return qRgb(level5(v >> 11), level6((v >> 5) & 63), level5(v & 31));
         }},
        {"24 bits",
         {Width, Height, 24, {}, {}},
         [&](int x, int y) { return word(x, y) & 0xFFFFFF; },
         [](std::uint32_t v) { return qRgb(int(v >> 16), int((v >> 8) & 255), int(v & 255)); }},
        {"32 bits",
         {Width, Height, 32, {}, {}},
         [&](int x, int y) { return word(x, y); },
         [](std::uint32_t v) {
             // The top byte is masked off, so whatever it holds never reaches the expected colour.
             return qRgb(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
         }},
        // Red in the low byte: the masks are read, and the rows start after them.
        {"32 bits fields",
         {Width, Height, 32, {}, std::array<std::uint32_t, 3>{0x0000FF, 0x00FF00, 0xFF0000}},
         [&](int x, int y) { return word(x, y); },
         [](std::uint32_t v) {
             // With these masks a value 0x00112233 is expected as red 0x33, green 0x22 and blue
             // 0x11.
             return qRgb(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255));
         }},
    };
    // One window is reused for every case, so each showPicture must fully replace the last picture
    // before the grab.
    OriginalPictureWindow window(nullptr);
    for (const Case& c : cases) {
        window.showPicture(makeDib(c.shape, c.dot));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.view().size(), QSize(Width, Height));
        const QString difference =
            firstDifference(shownPicture(window), QSize(Width, Height),
                            [&](int x, int y) { return c.expected(c.dot(x, y)); });
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + difference));
    }
}

// Shows a 100 x 60 picture, spoils the caller's buffer, then resizes the window so the view takes
// three client sizes of different proportions, checking each time that the picture fills the view
// using only its four source colours.
void OriginalPictureWindowTest::showsACopyStretchedToAnySize() {
    // Four quadrants of their own colours, 100 x 60 dots.
    auto quadrant = [](int x, int y) -> std::uint32_t {
        return x < 50 ? (y < 30 ? 0xFF0000u : 0x00FF00u) : (y < 30 ? 0x0000FFu : 0xFFFF00u);
    };
    std::vector<std::uint8_t> dib = makeDib(rgb24(100, 60), quadrant);
    ShownWindow shown(dib);
    OriginalPictureWindow& window = shown.window;
    // The window holds its own copy: what the block becomes afterwards does not matter.
    std::fill(dib.begin() + 40, dib.end(), std::uint8_t{0});
    dib.clear();

    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb yellow = qRgb(255, 255, 0);
    // The last size equals the picture's own, so 1x is covered as well as a wider and a taller
    // stretch.
    for (const QSize client : {QSize(333, 71), QSize(150, 300), QSize(100, 60)}) {
        // heightForWidth gives the menu bar's height at that width, which can grow when the bar
        // wraps on a narrow window; adding it leaves exactly client for the view below the bar.
        window.resize(client.width(),
                      client.height() + window.menuBar()->heightForWidth(client.width()));
        QTRY_COMPARE(window.view().size(), client);
        const QImage picture = shownPicture(window);
        QCOMPARE(picture.size(), client);
        // The picture fills the client area whatever its proportions, each dot one of the
        // picture's own: nothing blended.
        for (int y = 0; y < client.height(); ++y) {
            for (int x = 0; x < client.width(); ++x) {
                const QRgb dot = picture.pixel(x, y);
                QVERIFY2(dot == red || dot == green || dot == blue || dot == yellow,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
        const int right = client.width() - 1;
        const int bottom = client.height() - 1;
        QCOMPARE(picture.pixel(0, 0), red);
        QCOMPARE(picture.pixel(0, bottom), green);
        QCOMPARE(picture.pixel(right, 0), blue);
        QCOMPARE(picture.pixel(right, bottom), yellow);
        // The quadrants meet in the middle, give or take a dot.
        QCOMPARE(picture.pixel(client.width() / 2 - 2, client.height() / 2 - 2), red);
        // For 333 x 71 this and the line above read (167, 36) and (164, 33), while the source
        // split at 50 and 30 falls at 166.5 and 35.5, so both dots lie within two of the boundary.
        QCOMPARE(picture.pixel(client.width() / 2 + 1, client.height() / 2 + 1), yellow);
    }
}

// pickColor reports the colour as an RgbPixel, written 0x00BBGGRR by colorCodeText, along with the
// split channels and the view position it was given.
void OriginalPictureWindowTest::eyedropperReadsTheShownColourAndPosition() {
    ShownWindow shown(
        makeDib(rgb24(200, 100), [](int x, int) { return x < 100 ? 0xFF0000u : 0x0000FFu; }));
    OriginalPictureView& view = shown.window.view();
    const PickedColor red = view.pickColor(QPoint(30, 40));
    QCOMPARE(red.color, 0x000000FFu);
    QCOMPARE(colorCodeText(red.color), QStringLiteral("000000FFH"));
    QCOMPARE((std::array{red.red, red.green, red.blue, red.x, red.y}),
             (std::array{255, 0, 0, 30, 40}));
    const PickedColor blue = view.pickColor(QPoint(150, 99));
    QCOMPARE(colorCodeText(blue.color), QStringLiteral("00FF0000H"));
    QCOMPARE((std::array{blue.red, blue.green, blue.blue}), (std::array{0, 0, 255}));
    // The point one column past the 200-dot width reads FFFFFFFFH instead of a picture colour.
    QCOMPARE(colorCodeText(view.pickColor(QPoint(200, 0)).color), QStringLiteral("FFFFFFFFH"));

    // Doubled, the dot that shows source dot (10, 5) is at twice its position.
    shown.window.showPicture(GreenDotPicture);
    // showDoubleSize is called directly, without the menu action; the view then becomes 400 x 200.
    shown.window.showDoubleSize();
    QTRY_COMPARE(view.size(), QSize(400, 200));
    // At 2x source dot (10, 5) covers view dots 20 to 21 by 10 to 11; the corners of that block
    // read green and report the view position, not the source one.
    for (const QPoint at : {QPoint(20, 10), QPoint(21, 11)}) {
        const PickedColor green = view.pickColor(at);
        QCOMPARE(green.color, 0x0000FF00u);
        QCOMPARE(QPoint(green.x, green.y), at);
    }
    // Columns 19 and 22 lie just outside that block and show the black source dots 9 and 11.
    QCOMPARE(view.pickColor(QPoint(19, 10)).color, 0u);
    QCOMPARE(view.pickColor(QPoint(22, 10)).color, 0u);
}

// A click at 2x on the green dot opens the dialog, whose name, title, owner, value labels and
// swatch are checked, along with Escape leaving it open and Return closing it. A second click must
// open a fresh dialog that its close box closes.
void OriginalPictureWindowTest::eyedropperDialogShowsTheValuesAndIgnoresEscape() {
    ShownWindow shown(GreenDotPicture);
    shown.window.showDoubleSize();
    QTRY_COMPARE(shown.window.view().size(), QSize(400, 200));
    // (21, 10) lies inside the doubled green dot; the position label shows these view coordinates,
    // not the source dot.
    const DialogSeen green =
        clickAndClose(shown.window.view(), QPoint(21, 10),
                      [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    QCOMPARE(green.name, QStringLiteral("dialog110"));
    QCOMPARE(green.title, QStringLiteral("スポイト"));
    QCOMPARE(green.owner, &shown.window);
    QCOMPARE(green.values,
             (QStringList{QStringLiteral("0000FF00H"), QStringLiteral("0"), QStringLiteral("255"),
                          QStringLiteral("0"), QStringLiteral("(21,10)")}));
    QCOMPARE(green.swatch, QColor(0, 255, 0));
    QVERIFY(green.openAfterEscape);
    QVERIFY(green.closed);

    // Each click opens a new dialog; its close box closes it.
    const DialogSeen black =
        clickAndClose(shown.window.view(), QPoint(1, 2), [](QWidget* dialog) { dialog->close(); });
    // At 2x, (1, 2) falls on source dot (0, 1), which is black, so every channel reads 0.
    QCOMPARE(black.values,
             (QStringList{QStringLiteral("00000000H"), QStringLiteral("0"), QStringLiteral("0"),
                          QStringLiteral("0"), QStringLiteral("(1,2)")}));
    QCOMPARE(black.swatch, QColor(0, 0, 0));
    QVERIFY(black.closed);
}

// A QtAppHarness connects a real MainWindow and ProgramState to the window through
// QtDesktopFeedback, then two files are converted. Ctrl+O must show the current source at its own
// size, dot for dot as Qt decodes the file. Left and Ctrl+O sent to the original-picture window
// must act on the main window's state.
void OriginalPictureWindowTest::showOriginalPictureShowsTheCurrentSourceAndMainKeysAct() {
    QtAppHarness app;
    AppHarness& files = app.files;
    QtDesktopFeedback& feedback = app.feedback;
    ProgramState& state = app.state;
    MainWindow main(state);
    // Both windows are given to the feedback object before any command runs, since commands reach
    // these windows through it.
    feedback.setOwnerWindow(MessageOwner::MainWindow, &main);
    OriginalPictureWindow original(&main);
    feedback.setOriginalPictureWindow(&original);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    const std::string first = files.writePicture("first.bmp", 120, 80);
    const std::string second = files.writePicture("second.bmp", 160, 90);
    // Converting two files leaves the second as the current preview, index 1.
    state.convertFiles({first, second});
    QCOMPARE(state.previews().currentPreview(), 1);
    // The progress box took the activation with it.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Ctrl+O on the main window shows the current preview's original picture, the second file at
    // 160 x 90.
    QTest::keyClick(&main, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(original.isVisible());
    QTRY_COMPARE(original.view().size(), QSize(160, 90));
    const QImage secondShown = shownPicture(original);
    // Comparing with Qt's own decoding of the file checks every dot of the 1x display.
    QCOMPARE(secondShown, QImage(q(second)).convertToFormat(QImage::Format_RGB32));

    // The main window's keys act while the original-picture window is the active one.
    original.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&original));
    // Left steps to the previous preview, index 0, even though the key goes to the
    // original-picture window.
    QTest::keyClick(&original, Qt::Key_Left);
    QCOMPARE(state.previews().currentPreview(), 0);
    // Ctrl+O again replaces the shown picture with the first file's, at 120 x 80.
    QTest::keyClick(&original, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(original.view().size(), QSize(120, 80));
    QCOMPARE(shownPicture(original), QImage(q(first)).convertToFormat(QImage::Format_RGB32));
}

namespace tarvelo {
// Entry point for the test runner; QTest::qExec runs every private slot and returns zero only when
// all pass.
int runOriginalPictureWindowTests(int argc, char** argv) {
    OriginalPictureWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace tarvelo

#include "OriginalPictureWindowTest.moc"
