#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

class MainWindow;
class ProgramState;
class QtDesktopFeedback;

/// What the desktop program's command line asked for: pictures to convert at start-up, or
/// only a text to print.
struct DesktopArguments {
    std::vector<std::string> pictures;
    /// Printed on standard output before exiting with 0 (--help, --version).
    std::optional<std::string> printAndExit;
    /// A usage error, printed on standard error before exiting with 2.
    std::optional<std::string> error;
};

/// Reads the arguments after the program name: "--help" and "--version" (anywhere before
/// "--"), an unknown option is an error, everything else (and all after "--") is a picture.
DesktopArguments parseDesktopArguments(const std::vector<std::string>& arguments);

/// Start-up in the program's order: the default settings read, the main window made and its
/// display drawn, `pictures` converted as a drop of them is (their messages shown while the
/// window is still hidden), then the window shown.
std::unique_ptr<MainWindow> startMainWindow(ProgramState& state, QtDesktopFeedback& feedback,
                                            const std::vector<std::string>& pictures);

/// The whole desktop program; returns the exit status: 0 once its window was closed, 1 when
/// there is no display to open it on, 2 for a usage error.
int runDesktopProgram(int argc, char** argv);

} // namespace tarvelo
