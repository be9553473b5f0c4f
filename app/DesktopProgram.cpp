#include "app/DesktopProgram.h"

#include "app/MainWindow.h"
#include "app/OriginalPictureWindow.h"
#include "app/ProgramState.h"
#include "app/QtDesktopFeedback.h"
#include "app/SmallDialogs.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarvelo {

namespace {

constexpr const char* HelpText =
    "Usage: tarvelo [PICTURE...]\n"
    "Converts pictures into MSX screen data in a window. The pictures named here (BMP, PNG,\n"
    "JPEG, ...) are converted at start-up in order, as a drop of them on the window is, with\n"
    "the settings of TARVELO.TVL in the current directory (written back at exit when they\n"
    "changed).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         the arguments after it are pictures, even when they start with '-'\n"
    "\n"
    "tarvelo-cli converts without a window.\n";

constexpr const char* NoDisplayText =
    "tarvelo: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "tarvelo-cli converts pictures without a display.\n";

/// Whether Qt has somewhere to open windows: an X or Wayland display named in the environment,
/// or a platform or display chosen explicitly (QT_QPA_PLATFORM, -platform, -display). Without
/// one Qt would abort the process while starting.
bool displayNamed(int argc, char** argv) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--") {
            break;
        }
        if (argument == "-platform" || argument == "--platform" || argument == "-display" ||
            argument == "--display") {
            return true;
        }
    }
    return false;
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

} // namespace

DesktopArguments parseDesktopArguments(const std::vector<std::string>& arguments) {
    DesktopArguments result;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            result.pictures.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            result.printAndExit = HelpText;
            return result;
        } else if (argument == "--version") {
            result.printAndExit = std::string("tarvelo ") + TARVELO_VERSION + "\n";
            return result;
        } else if (!result.error) {
            result.error = "tarvelo: unknown option " + argument + " (see tarvelo --help)\n";
        }
    }
    return result;
}

int runDesktopProgram(int argc, char** argv) {
    // Help and version need no display: answered before Qt connects to one.
    const DesktopArguments early = parseDesktopArguments(argumentsOf(argc, argv));
    if (early.printAndExit) {
        std::fputs(early.printAndExit->c_str(), stdout);
        return 0;
    }
    if (!displayNamed(argc, argv)) {
        std::fputs(NoDisplayText, stderr);
        return 1;
    }
    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -display, ...) out of argv by now.
    const DesktopArguments arguments = parseDesktopArguments(argumentsOf(argc, argv));
    if (arguments.error) {
        std::fputs(arguments.error->c_str(), stderr);
        return 2;
    }
    // Qt's own texts (buttons of the questions, the file dialogs) in the person's language when
    // the system has Qt's translations installed; the program's texts are its own.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    QApplication::setWindowIcon(programIcon());
    // Wayland desktops find the program's icon and menu entry through this name
    // (tarvelo.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvelo"));

    QtDesktopFeedback feedback;
    ProgramState state(feedback);
    const std::unique_ptr<MainWindow> window = startMainWindow(state, feedback, arguments.pictures);
    QApplication::exec();
    state.shutdown();
    return 0;
}

std::unique_ptr<MainWindow> startMainWindow(ProgramState& state, QtDesktopFeedback& feedback,
                                            const std::vector<std::string>& pictures) {
    state.loadDefaultSettings();
    auto window = std::make_unique<MainWindow>(state);
    feedback.setOwnerWindow(MessageOwner::MainWindow, window.get());
    // Made hidden; the main window owns it, and Ctrl+O shows it.
    feedback.setOriginalPictureWindow(new OriginalPictureWindow(window.get()));
    // Pictures named on the command line are converted, and their messages shown, before the
    // window first appears.
    state.convertFiles(pictures);
    window->show();
    return window;
}

} // namespace tarvelo
