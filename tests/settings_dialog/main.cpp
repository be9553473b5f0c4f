// Runs every Qt Test class of the settings dialog in one program.

#include "support/QtTestMain.h"

namespace tarvelo {
int runSettingsDialogTests(int argc, char** argv);
int runRunDialogTests(int argc, char** argv);
int runPaletteEditorTests(int argc, char** argv);
} // namespace tarvelo

int main(int argc, char** argv) {
    return tarvelo::testing::runQtTestClasses(argc, argv,
                                              {tarvelo::runSettingsDialogTests,
                                               tarvelo::runRunDialogTests,
                                               tarvelo::runPaletteEditorTests});
}
