/*
 * Program entry: passes the arguments to runCommandLine and returns its status.
 */
#include "cli/CliMain.h"

int main(int argc, char** argv) {
    return tarvelo::runCommandLine(argc, argv);
}
