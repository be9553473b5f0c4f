// Runs every Qt Test class of the desktop program in one program.

#include "support/QtTestMain.h"

namespace tarvelo {
int runProgramStateTests(int argc, char** argv);
int runMainWindowTests(int argc, char** argv);
int runQtDesktopFeedbackTests(int argc, char** argv);
int runDesktopProgramTests(int argc, char** argv);
int runOriginalPictureWindowTests(int argc, char** argv);
int runScriptWindowTests(int argc, char** argv);
} // namespace tarvelo

int main(int argc, char** argv) {
    return tarvelo::testing::runQtTestClasses(
        argc, argv,
        {tarvelo::runProgramStateTests, tarvelo::runMainWindowTests,
         tarvelo::runQtDesktopFeedbackTests, tarvelo::runDesktopProgramTests,
         tarvelo::runOriginalPictureWindowTests, tarvelo::runScriptWindowTests});
}
