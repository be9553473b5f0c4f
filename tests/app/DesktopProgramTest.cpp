/*
 * Tests the desktop program's entry points. They check how command-line arguments split into
 * options and pictures, and that messages about command-line pictures come up before the main
 * window is shown. They also check that the display reports the read-out to assistive technology,
 * and that with no display the program prints a message and exits normally. A test runner reaches
 * these tests through runDesktopProgramTests, which passes them to QTest.
 */
#include "AppTestSupport.h"

#include "app/DesktopProgram.h"
#include "app/MainDisplay.h"
#include "app/MainWindow.h"
#include "app/QtDesktopFeedback.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// Finds the main window among the top-level widgets by its object name. While startMainWindow is
// still running and showing message boxes, the test has no pointer to the window.
bool mainWindowVisible() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("mainWindow") && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace

class DesktopProgramTest : public QObject {
    Q_OBJECT
private slots:
    void argumentsAreOptionsOrPictures_data();
    void argumentsAreOptionsOrPictures();
    void commandLineMessagesComeBeforeTheWindow();
    void displayTellsAssistiveTechnologyTheReadout();
    void withoutADisplayItSaysSoInsteadOfAborting_data();
    void withoutADisplayItSaysSoInsteadOfAborting();
};

// Each row holds the arguments, the pictures expected in order, the start of any text printed
// before exit (empty when none), and whether parsing reports an error. The rows show that --help
// wins even after a picture, that -- makes every later argument a picture even when it looks like
// an option, and that a name with a space stays one picture.
void DesktopProgramTest::argumentsAreOptionsOrPictures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("error");
    QTest::newRow("pictures in order")
        << QStringList{QStringLiteral("b.bmp"), QStringLiteral("a b.png")}
        << QStringList{QStringLiteral("b.bmp"), QStringLiteral("a b.png")} << QString() << false;
    QTest::newRow("help anywhere")
        << QStringList{QStringLiteral("a.bmp"), QStringLiteral("--help")}
        << QStringList{QStringLiteral("a.bmp")} << QStringLiteral("Usage: tarvelo") << false;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringList()
                             << QStringLiteral("tarvelo " TARVELO_VERSION) << false;
    QTest::newRow("after --, all pictures")
        << QStringList{QStringLiteral("--"), QStringLiteral("--help"), QStringLiteral("-x.bmp")}
        << QStringList{QStringLiteral("--help"), QStringLiteral("-x.bmp")} << QString() << false;
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--frobnicate")} << QStringList() << QString() << true;
}

void DesktopProgramTest::argumentsAreOptionsOrPictures() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pictures);
    QFETCH(QString, printed);
    QFETCH(bool, error);
    std::vector<std::string> list;
    for (const QString& argument : arguments) {
        list.push_back(argument.toStdString());
    }
    const DesktopArguments parsed = parseDesktopArguments(list);
    QCOMPARE(parsed.error.has_value(), error);
    // A print-and-exit result ends the check early, so for such rows the picture list is never
    // compared.
    QCOMPARE(parsed.printAndExit.has_value(), !printed.isEmpty());
    if (parsed.printAndExit) {
        QVERIFY(q(*parsed.printAndExit).startsWith(printed));
        return;
    }
    QStringList got;
    for (const std::string& picture : parsed.pictures) {
        got.append(q(picture));
    }
    QCOMPARE(got, pictures);
}

void DesktopProgramTest::commandLineMessagesComeBeforeTheWindow() {
    AppHarness files;
    QtDesktopFeedback feedback;
    ProgramState state(feedback, files.path("TARVELO.TVL"));
    const std::string missing = files.path("missing.bmp");
    QStringList seen;
    // Answers every message box as it comes up, noting whether the window was shown by then.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            seen.append(box->text() + (mainWindowVisible() ? QStringLiteral(" (window shown)")
                                                           : QStringLiteral(" (window hidden)")));
            box->button(QMessageBox::Ok)->click();
        }
    });
    // The boxes are modal and block inside startMainWindow. The 10 ms timer still fires from their
    // own event loops, so each box is seen and answered while the call is in progress.
    answerer.start(10);
    const std::unique_ptr<MainWindow> window =
        startMainWindow(state, feedback, {missing, files.writePicture("skipped.bmp")});
    // The missing file gives its own open message and then the general load-failure message, both
    // while the window is still hidden. The test then expects no preview at all, even for the
    // second picture, which was written to disk.
    QCOMPARE(seen, (QStringList{q(missing) + QStringLiteral(" を開けません。 (window hidden)"),
                                q(SourceLoadFailedMessage) + QStringLiteral(" (window hidden)")}));
    QVERIFY(window->isVisible());
    QCOMPARE(state.previews().previewCount(), 0);
    // No settings file was there: the defaults will be written at exit.
    QVERIFY(state.settingsChanged());
}

void DesktopProgramTest::displayTellsAssistiveTechnologyTheReadout() {
    AppHarness app(previewOnlySettings());
    MainWindow window(app.state);
    app.state.convertFiles({app.writePicture("cat.bmp")});
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(&window.display());
    QVERIFY(display != nullptr);
    // The accessible description must be the whole read-out, and its first line names the picture
    // with its place, 1 of 1.
    QCOMPARE(display->text(QAccessible::Description), q(app.state.readoutText()));
    QVERIFY(display->text(QAccessible::Description)
                .startsWith(QStringLiteral("[cat.bmp(1/1) [変換結果]]\n")));
}

void DesktopProgramTest::withoutADisplayItSaysSoInsteadOfAborting_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("pictures") << QStringList{QStringLiteral("a.bmp")} << 1
                              << QStringLiteral("tarvelo-cli converts pictures without a display");
    QTest::newRow("version needs no display") << QStringList{QStringLiteral("--version")} << 0
                                              << QStringLiteral("tarvelo " TARVELO_VERSION);
}

void DesktopProgramTest::withoutADisplayItSaysSoInsteadOfAborting() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // Removes every variable through which Qt could find an X11 or Wayland display or a forced
    // platform plugin, so the child process starts with no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                    QStringLiteral("QT_QPA_PLATFORM")}) {
        environment.remove(variable);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVELO_DESKTOP_PATH), arguments);
    // The 30-second limit leaves room for a slow start.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // Standard output and standard error are joined because the message may arrive on either one.
    const QString printed =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    // QVERIFY2 puts the whole output into the failure message.
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

namespace tarvelo {
// Returns QTest's result for this class, which is nonzero when any test failed.
int runDesktopProgramTests(int argc, char** argv) {
    DesktopProgramTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace tarvelo

#include "DesktopProgramTest.moc"
