/*
 * Tests the main window over the program state on recording prompts. It covers the menu tree and
 * shortcuts, the fixed 512 x 424 display, and dot-for-dot display of previews and the title
 * picture, with the read-out drawn over a fixed rectangle. It also checks that keys, drops, paste
 * and closing drive the state. WindowHarness shows and activates the window on preview-only
 * settings, so conversions write no files. firstDifference and listMenu turn the display and the
 * menus into strings, so a failure names the first wrong dot or line.
 */
#include "AppTestSupport.h"

#include "app/MainDisplay.h"
#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// White is the colour of the read-out text. ReadoutBlue is the cell background over the result
// picture and ReadoutRed the one over the source picture, as
// readoutCellsAreFilledAndTheRestIsThePicture checks.
const QRgb White = qRgb(255, 255, 255);
const QRgb ReadoutBlue = qRgb(0, 0, 120);
const QRgb ReadoutRed = qRgb(120, 0, 0);

// Builds the opaque QRgb that an RGB32 image returns from pixel(), so a stored pixel compares with
// the display directly.
QRgb displayed(RgbPixel pixel) {
    return qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel));
}

/// The first dot where the display differs from a stored 512 x 424 picture outside `skip`, as
/// "(x, y)"; empty when it shows the picture dot for dot.
QString firstDifference(const QImage& shown, const std::vector<RgbPixel>& pixels, QRect skip = {}) {
    // Walks the display's size but indexes the stored picture with a fixed row length of 512.
    // Stored pictures must therefore be 512 wide and at least as tall as the display.
    for (int y = 0; y < MainDisplay::Height; ++y) {
        for (int x = 0; x < MainDisplay::Width; ++x) {
            // The default empty QRect contains no point, so by default nothing is skipped.
            if (skip.contains(x, y)) {
                continue;
            }
            if (shown.pixel(x, y) != displayed(pixels[static_cast<std::size_t>(y * 512 + x)])) {
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        }
    }
    return {};
}

/// Lists a menu as "title" lines, then each item as "  text objectName", separators as "  -".
void listMenu(const QMenu* menu, const QString& indent, QStringList& lines) {
    // Submenus recurse with two more spaces, so nesting shows as indentation. An item's line
    // carries its text, including a tab and shortcut where the text has them, then its object
    // name.
    lines.append(indent + menu->title());
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.append(indent + QStringLiteral("  -"));
        } else if (action->menu() != nullptr) {
            listMenu(action->menu(), indent + QStringLiteral("  "), lines);
        } else {
            lines.append(indent + QStringLiteral("  ") + action->text() + QLatin1Char(' ') +
                         action->objectName());
        }
    }
}

/// The window on the recording prompts, shown and active.
struct WindowHarness : AppHarness {
    // Members are built after the AppHarness base, so the window starts on a state that has
    // already loaded the preview-only settings.
    MainWindow window{state};
    WindowHarness() : AppHarness(previewOnlySettings()) {
        window.show();
        // QVERIFY here only returns from the constructor: a failure is recorded, but the test body
        // still runs.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    const QImage& shown() const { return window.display().backBuffer(); }
    // Sends the key to whatever has focus, or to the window when nothing does, so window shortcuts
    // are reached as a user's key press would reach them.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window,
                        static_cast<Qt::Key>(key), modifiers);
    }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void menuFollowsTheTable();
    void windowIsAFixed512x424ClientArea();
    void displayShowsTheStoredPicturesDotForDot();
    void readoutCellsAreFilledAndTheRestIsThePicture();
    void titlePictureIsShownAtTwiceItsSize();
    void keysFollowTheMenuState();
    void keysActFromOtherWindowsButNotUnderAModalDialog();
    void droppedFilesAreConverted();
    void pasteFollowsTheClipboard();
    void closingWritesChangedSettings();
};

// The window is never shown here, because the menus and actions exist from construction onward.
void MainWindowTest::menuFollowsTheTable() {
    AppHarness app;
    MainWindow window(app.state);
    QStringList lines;
    for (const QAction* top : window.menuBar()->actions()) {
        listMenu(top->menu(), QString(), lines);
    }
    const QStringList expected{
        QStringLiteral("ﾌｧｲﾙ(&F)"),
        QStringLiteral("  ﾌｧｲﾙを開く(&O) action40001"),
        QStringLiteral("  -"),
        QStringLiteral("  ｽｸﾘﾌﾟﾄﾓｰﾄﾞ(&A) action40020"),
        QStringLiteral("  -"),
        QStringLiteral("  終了(&X) action40002"),
        QStringLiteral("編集(&E)"),
        QStringLiteral("  ｸﾘｯﾌﾟﾎﾞｰﾄﾞの画像を変換(&P)\tCtrl+V action40013"),
        QStringLiteral("ﾌﾟﾚﾋﾞｭｰ(&P)"),
        QStringLiteral("  表示(&V)"),
        QStringLiteral("    次の画像(&N)\t→ action40006"),
        QStringLiteral("    前の画像(&P)\t← action40007"),
        QStringLiteral("    -"),
        QStringLiteral("    変換元/変換結果切り替え\tSpace action40016"),
        QStringLiteral("    ｵﾘｼﾞﾅﾙ画像の表示\tCtrl+O action40018"),
        QStringLiteral("  -"),
        QStringLiteral("  ﾌﾟﾚﾋﾞｭｰのｸﾘｱ(&C)\tDel action40008"),
        QStringLiteral("  ﾌﾟﾚﾋﾞｭｰの全ｸﾘｱ(&A)\tCtrl+A action40011"),
        QStringLiteral("  -"),
        QStringLiteral("  保存 action40009"),
        QStringLiteral("  名前を付けて保存(&S)\tCtrl+S action40015"),
        QStringLiteral("  -"),
        QStringLiteral("  再変換(&R)\tCtrl+R action40010"),
        QStringLiteral("設定(&S)"),
        QStringLiteral("  設定(&S)...\tCtrl+E action40003"),
        QStringLiteral("  設定の表示(&V)\tTab action40017"),
        QStringLiteral("  -"),
        QStringLiteral("  設定を初期値に戻す(&D) action40005"),
        QStringLiteral("ﾍﾙﾌﾟ(&H)"),
        QStringLiteral("  ﾊﾞｰｼﾞｮﾝ表示(&V)... action40004"),
    };
    QCOMPARE(lines, expected);

    // Each command's full shortcut list, in order. Down and Up double as next and previous, and
    // Open and Save must have no shortcut at all.
    const struct {
        Command command;
        QList<QKeySequence> keys;
    } keys[] = {
        {Command::Paste, {QKeySequence(QStringLiteral("Ctrl+V"))}},
        {Command::NextPreview, {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Down)}},
        {Command::PreviousPreview, {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Up)}},
        {Command::ToggleSourceView, {QKeySequence(Qt::Key_Space)}},
        {Command::ShowOriginalPicture, {QKeySequence(QStringLiteral("Ctrl+O"))}},
        {Command::ClearPreview, {QKeySequence(Qt::Key_Delete)}},
        {Command::ClearAllPreviews, {QKeySequence(QStringLiteral("Ctrl+A"))}},
        {Command::SaveAs, {QKeySequence(QStringLiteral("Ctrl+S"))}},
        {Command::Reconvert, {QKeySequence(QStringLiteral("Ctrl+R"))}},
        {Command::Settings, {QKeySequence(QStringLiteral("Ctrl+E"))}},
        {Command::ToggleSettingsText, {QKeySequence(Qt::Key_Tab)}},
        {Command::Open, {}},
        {Command::Save, {}},
    };
    for (const auto& entry : keys) {
        QCOMPARE(window.action(entry.command)->shortcuts(), entry.keys);
    }
}

void MainWindowTest::windowIsAFixed512x424ClientArea() {
    WindowHarness app;
    QCOMPARE(app.window.windowTitle(), QStringLiteral("Tarvelo"));
    QCOMPARE(app.window.objectName(), QStringLiteral("mainWindow"));
    QCOMPARE(app.window.centralWidget(), &app.window.display());
    QCOMPARE(app.window.display().objectName(), QStringLiteral("mainDisplay"));
    QCOMPARE(app.window.display().size(), QSize(512, 424));
    // The display sits directly below the menu bar, and the window is exactly menu bar plus 424
    // tall. Equal minimum and maximum sizes keep it from being resized.
    QCOMPARE(app.window.display().geometry().top(), app.window.menuBar()->geometry().bottom() + 1);
    QCOMPARE(app.window.height(), app.window.menuBar()->height() + 424);
    QCOMPARE(app.window.minimumSize(), app.window.maximumSize());
    QVERIFY(!(app.window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(app.window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(app.window.acceptDrops());
    QCOMPARE(app.window.display().focusPolicy(), Qt::NoFocus);
    QCOMPARE(app.window.display().accessibleDescription(), q(app.state.readoutText()));
}

void MainWindowTest::displayShowsTheStoredPicturesDotForDot() {
    WindowHarness app;
    // Turning the read-out off first lets the whole display be compared with no rectangle skipped.
    app.press(Qt::Key_Tab); // read-out off
    QVERIFY(!app.state.previews().showSettingsText());
    // The picture is smaller than the display, yet the whole 512 x 424 area is compared, so the
    // dots around it must also match what is stored.
    app.state.convertFiles({app.writePicture("a.bmp", 200, 150)});
    const PreviewSlot& slot = app.state.previews().slot(0);
    QCOMPARE(firstDifference(app.shown(), slot.resultPixels), QString());
    app.press(Qt::Key_Space);
    QCOMPARE(firstDifference(app.shown(), slot.sourcePixels), QString());
    QCOMPARE(app.window.display().accessibleDescription(), q(app.state.readoutText()));

    // What reaches the screen is the back buffer, copied.
    const QImage grabbed =
        app.window.display().grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(firstDifference(grabbed, slot.sourcePixels), QString());
}

void MainWindowTest::readoutCellsAreFilledAndTheRestIsThePicture() {
    WindowHarness app;
    app.state.convertFiles({app.writePicture("a.bmp", 200, 150)});
    const PreviewSlot& slot = app.state.previews().slot(0);
    // The same checks run on the result view and then, after Space, on the source view. Only the
    // cell background colour changes between the two.
    for (const bool source : {false, true}) {
        if (source) {
            app.press(Qt::Key_Space);
        }
        const std::vector<RgbPixel>& pixels = source ? slot.sourcePixels : slot.resultPixels;
        const QRgb background = source ? ReadoutRed : ReadoutBlue;
        const QRect text = MainDisplay::ReadoutRect;
        QCOMPARE(firstDifference(app.shown(), pixels, text), QString());
        int white = 0;
        int cells = 0;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const QRgb pixel = app.shown().pixel(x, y);
                white += pixel == White ? 1 : 0;
                cells += pixel == background ? 1 : 0;
                // Inside the rectangle, each dot must be text, cell background, or the picture
                // where no cell covers it.
                QVERIFY2(pixel == White || pixel == background ||
                             pixel == displayed(pixels[static_cast<std::size_t>(y * 512 + x)]),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
        // There must be real text and more background dots than white ones. 10 * white / 10 equals
        // white here, so the second check is cells > white.
        QVERIFY(white > 1000);
        QVERIFY(cells > 10 * white / 10);
        // Thirteen lines of 12-pixel cells from the rectangle's corner: the last cell row is
        // 155 rows down, and the picture shows again below it.
        QCOMPARE(app.shown().pixel(text.left(), text.top()), background);
        // 13 lines x 12 pixels = 156 rows, offsets 0..155, so offset 156 is the first row back on
        // the picture.
        QCOMPARE(app.shown().pixel(text.left(), text.top() + 155), background);
        const int below = text.top() + 156;
        QCOMPARE(app.shown().pixel(text.left(), below),
                 displayed(pixels[static_cast<std::size_t>(below * 512 + text.left())]));
    }
}

// Steps over every 2 x 2 block: each block must be one colour, equal to the title pixel at half
// its coordinates. That way the 256 x 212 picture fills 512 x 424 exactly.
void MainWindowTest::titlePictureIsShownAtTwiceItsSize() {
    WindowHarness app;
    const QImage& shown = app.shown();
    const QImage title(QString::fromLatin1(TitlePicturePath));
    QCOMPARE(title.size(), QSize(256, 212));
    for (int y = 0; y < 424; y += 2) {
        for (int x = 0; x < 512; x += 2) {
            // Any block touching the read-out rectangle is skipped, even one lying partly outside
            // it.
            if (MainDisplay::ReadoutRect.intersects(QRect(x, y, 2, 2))) {
                continue;
            }
            const QRgb dot = shown.pixel(x, y);
            QVERIFY(shown.pixel(x + 1, y) == dot && shown.pixel(x, y + 1) == dot &&
                    shown.pixel(x + 1, y + 1) == dot);
            QCOMPARE(dot, title.pixel(x / 2, y / 2));
        }
    }
    // With nothing converted, the read-out opens with the heading that carries the same text as
    // the settings caption.
    QVERIFY(app.window.display().accessibleDescription().startsWith(QStringLiteral("[設定]\n")));
}

void MainWindowTest::keysFollowTheMenuState() {
    WindowHarness app;
    // With no previews, Delete, Right, Space and Ctrl+S must do nothing: no question, no prompt,
    // and the source view stays off.
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Right), int(Qt::Key_Space)}) {
        app.press(key);
    }
    app.press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(app.feedback.questions.empty() && app.feedback.prompts.empty());
    QVERIFY(!app.state.previews().showSource());

    app.state.convertFiles({app.writePicture("a.bmp"), app.writePicture("b.bmp")});
    // After two conversions the second picture is current, so Down (next) wraps to 0 and Up
    // (previous) wraps back to 1.
    app.press(Qt::Key_Down);
    QCOMPARE(app.state.previews().currentPreview(), 0);
    app.press(Qt::Key_Up);
    QCOMPARE(app.state.previews().currentPreview(), 1);
    // The queued yes answers the question Delete asks; exactly one question must have been
    // recorded.
    app.feedback.yesNoAnswers.push_back(true);
    app.press(Qt::Key_Delete);
    QCOMPARE(app.state.previews().previewCount(), 1);
    QCOMPARE(app.feedback.questions.size(), std::size_t{1});
    // Ctrl+E and Ctrl+R both open a settings request, told apart by the caption.
    app.press(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(q(app.feedback.settingsRequests.at(0).caption), QStringLiteral("設定"));
    app.press(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(q(app.feedback.settingsRequests.at(1).caption), QStringLiteral("再変換"));
    // Clearing the last preview grays the preview items, and their keys with them.
    app.feedback.yesNoAnswers.push_back(true);
    // A second queued yes answers the question Ctrl+A asks before clearing every preview.
    app.press(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!app.window.action(Command::ClearPreview)->isEnabled());
    QVERIFY(app.window.action(Command::Open)->isEnabled());
}

void MainWindowTest::keysActFromOtherWindowsButNotUnderAModalDialog() {
    WindowHarness app;
    QWidget other; // stands in for the original-picture window
    other.setWindowTitle(QStringLiteral("ｵﾘｼﾞﾅﾙ画像"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Tab pressed in another top-level window still reaches the main window's shortcut and turns
    // the read-out off.
    QTest::keyClick(&other, Qt::Key_Tab);
    QVERIFY(!app.state.previews().showSettingsText());

    bool tried = false;
    QDialog modal(&app.window);
    // The zero-delay timer runs only once modal's event loop has started. It sends Tab to the
    // dialog and to the main window, then closes the dialog; afterwards the read-out must still be
    // off.
    QTimer::singleShot(0, &modal, [&] {
        QTest::keyClick(&modal, Qt::Key_Tab);
        QTest::keyClick(&app.window, Qt::Key_Tab);
        tried = true;
        modal.accept();
    });
    modal.exec();
    QVERIFY(tried);
    QVERIFY(!app.state.previews().showSettingsText());
}

void MainWindowTest::droppedFilesAreConverted() {
    WindowHarness app;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(q(app.writePicture("one.bmp"))),
                  QUrl::fromLocalFile(q(app.writePicture("two.bmp")))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&app.window, &enter);
    // The enter event must be accepted before a drop is delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&app.window, &drop);
    // Both files convert under one progress box, and the second one dropped becomes current.
    QCOMPARE(app.state.previews().previewCount(), 2);
    QCOMPARE(app.feedback.progressBoxesOpened, 1);
    QVERIFY(app.window.action(Command::ClearPreview)->isEnabled());
    QCOMPARE(app.window.display().accessibleDescription().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("[two.bmp(2/2) [変換結果]]"));
}

void MainWindowTest::pasteFollowsTheClipboard() {
    WindowHarness app;
    QVERIFY(!app.window.action(Command::Paste)->isEnabled());
    // The recording prompts supply the 8 x 8 picture. The real clipboard is only given text so
    // that it raises its change signal.
    app.feedback.clipboard = ClipboardPicture{makeDib24(8, 8, uniformPicture(8, 8, 0xFF0000)), {}};
    // Any change of the clipboard brings the item up to date, without opening the menu.
    QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
    // QTRY_VERIFY keeps the event loop running until the change signal has updated the item.
    QTRY_VERIFY(app.window.action(Command::Paste)->isEnabled());
    app.press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(app.state.previews().previewCount(), 1);
}

void MainWindowTest::closingWritesChangedSettings() {
    AppHarness app;
    app.state.loadDefaultSettings(); // no file: written at exit
    {
        MainWindow window(app.state);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exit closes the window, and the settings, changed because no file was found, are written
        // then.
        window.action(Command::Exit)->trigger();
        QVERIFY(!window.isVisible());
    }
    const SettingsBytes defaults = settingsToBytes(ConversionSettings{});
    // The file must equal, byte for byte, the serialised form of the default settings.
    QVERIFY(AppHarness::readBytes(app.path("TARVELO.TVL")) ==
            std::vector<std::uint8_t>(defaults.begin(), defaults.end()));
}

namespace tarvelo {
// Returns QTest's result for this class, which is nonzero when any test failed.
int runMainWindowTests(int argc, char** argv) {
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace tarvelo

#include "MainWindowTest.moc"
