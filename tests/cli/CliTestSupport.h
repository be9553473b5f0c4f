#pragma once

#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::testing {

struct CliRun {
    int status = -1;
    std::string out;    ///< standard output
    std::string err;    ///< standard error
    std::string output; ///< both, standard output first
};

/// Runs tarvelo-cli -q in `folder` with the arguments (already quoted for the shell where
/// needed) and waits for it.
CliRun runCli(const std::string& folder, const std::string& arguments);

/// Starts tarvelo-cli in `folder` without waiting for it (standard error to `errFile`, or
/// thrown away when empty). Returns its process id, or -1.
int startCli(const std::string& folder, const std::string& arguments,
             const std::string& errFile = {});

/// A test with a fresh folder to run tarvelo-cli in.
class CliTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    void writePicture(const std::string& name, int width, int height, RgbPixel colour) {
        writeFile(folder.file(name),
                  makeBmp24(width, height, uniformPicture(width, height, colour)));
    }
};

} // namespace tarvelo::testing
