// Runs every Qt Test class of the desktop program in one program, on the offscreen platform
// unless another is asked for.

#include <QApplication>
#include <QByteArray>

namespace tarvelo {
int runProgramStateTests(int argc, char** argv);
int runMainWindowTests(int argc, char** argv);
int runQtDesktopFeedbackTests(int argc, char** argv);
int runDesktopProgramTests(int argc, char** argv);
int runOriginalPictureWindowTests(int argc, char** argv);
int runScriptWindowTests(int argc, char** argv);
} // namespace tarvelo

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QApplication application(argc, argv);
    int failed = 0;
    failed += tarvelo::runProgramStateTests(argc, argv);
    failed += tarvelo::runMainWindowTests(argc, argv);
    failed += tarvelo::runQtDesktopFeedbackTests(argc, argv);
    failed += tarvelo::runDesktopProgramTests(argc, argv);
    failed += tarvelo::runOriginalPictureWindowTests(argc, argv);
    failed += tarvelo::runScriptWindowTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
