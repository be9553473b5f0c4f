/*
 * Hands the command line to runDesktopProgram and returns its exit code.
 */
#include "app/DesktopProgram.h"

int main(int argc, char** argv) {
    return tarvelo::runDesktopProgram(argc, argv);
}
