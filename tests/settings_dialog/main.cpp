// Runs every Qt Test class of the settings dialog in one program, on the offscreen platform
// unless another is asked for.

#include <QApplication>
#include <QByteArray>

namespace tarvelo {
int runSettingsDialogTests(int argc, char** argv);
int runRunDialogTests(int argc, char** argv);
int runPaletteEditorTests(int argc, char** argv);
} // namespace tarvelo

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QApplication application(argc, argv);
    int failed = 0;
    failed += tarvelo::runSettingsDialogTests(argc, argv);
    failed += tarvelo::runRunDialogTests(argc, argv);
    failed += tarvelo::runPaletteEditorTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
