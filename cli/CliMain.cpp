#include "cli/CliMain.h"

#include "cli/BatchConverter.h"
#include "cli/CliOptions.h"
#include "cli/CliScriptRunner.h"
#include "cli/ConsoleFeedback.h"
#include "cli/JobPlanning.h"
#include "cli/OutputGuard.h"
#include "cli/QtModule.h"
#include "cli/StopSignal.h"
#include "engine/ConversionSettings.h"
#include "engine/SettingsNames.h"
#include "engine/SettingsText.h"
#include "formats/SettingsOptions.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tarvelo {

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr const char* DefaultSettingsFile = "TARVELO.TVL";
constexpr const char* SettingsUnreadable =
    "設定ファイルの読み込みに失敗しました。 (cannot read the settings file)";

void printError(const std::string& text) {
    std::fprintf(stderr, "tarvelo-cli: %s\n", text.c_str());
}

/// A settings file named with -s must be a whole record: a picture or a script given by
/// mistake would otherwise load as a record of nonsense without a word.
bool isSettingsRecordFile(const std::string& path, std::string& problem) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        problem = SettingsUnreadable;
        return false;
    }
    if (size != SettingsRecordSize) {
        problem = "not a settings file (" + std::to_string(size) +
                  " bytes; a settings record has exactly 288)";
        return false;
    }
    return true;
}

/// The settings to start from: the file named, else TARVELO.TVL when present, else defaults;
/// then the settings options in their order. Every file read is an input of the run.
bool loadStartSettings(const CliOptions& options, ConversionSettings& settings,
                       OutputGuard& guard) {
    if (options.settingsFile) {
        std::string problem;
        if (isSettingsRecordFile(*options.settingsFile, problem) &&
            !loadSettingsFile(settings, *options.settingsFile)) {
            problem = SettingsUnreadable;
        }
        if (!problem.empty()) {
            printError(*options.settingsFile + ": " + problem);
            return false;
        }
        guard.addInput(*options.settingsFile, "the settings file");
    } else {
        std::error_code error;
        if (std::filesystem::is_regular_file(DefaultSettingsFile, error)) {
            loadSettingsFile(settings, DefaultSettingsFile);
            guard.addInput(DefaultSettingsFile, "the settings file");
        } else {
            resetSettings(settings);
        }
    }
    for (const SettingsChange& change : options.settingsChanges) {
        if (const auto refused = applySettingsOption(settings, *change.option, change.value)) {
            printError(*refused + " (see --help)");
            return false;
        }
        if (change.option->name == "--palette") {
            guard.addInput(change.value, "the palette file");
        }
    }
    return true;
}

/// Options that cannot work together with the record they act on.
bool checkCombinations(const CliOptions& options, const ConversionSettings& settings) {
    if (options.shaping.changesPictures() && options.scriptFile) {
        printError("--fit and --crop act on the pictures named here, not on a script's "
                   "(see --help)");
        return false;
    }
    if (options.shaping.fit != PictureFit::Stretch && settings.resize == 0) {
        printError("--fit cover and --fit contain need scaling: add --resize (see --help)");
        return false;
    }
    return true;
}

bool prepareFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        printError(folder + ": cannot make or use this folder");
        return false;
    }
    return true;
}

/// A path that ends in a slash or is an existing folder names a folder.
bool namesFolder(const std::string& path) {
    std::error_code error;
    return path.ends_with('/') || std::filesystem::is_directory(path, error);
}

/// Makes the folder of previews, or the folder a single preview file goes into.
bool preparePreviewPath(const std::string& path, bool isFolder) {
    if (isFolder) {
        return prepareFolder(path);
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() || prepareFolder(parent.string());
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int runPictures(const CliOptions& options, const ConversionSettings& settings, OutputGuard& guard,
                ConsolePrinter& printer, ConversionSettings& finalSettings) {
    const auto start = std::chrono::steady_clock::now();
    BatchOptions batch;
    batch.outputFolder = options.outputDir;
    batch.previewPath = options.previewPath;
    batch.timings = options.timings;
    batch.quality = options.quality;
    batch.previewPathIsFolder =
        options.previewPath && (options.pictures.size() > 1 || namesFolder(*options.previewPath));
    if (options.previewPath &&
        !preparePreviewPath(*options.previewPath, batch.previewPathIsFolder)) {
        return ExitUsage;
    }
    batch.jobs = options.jobs > 0 ? options.jobs : defaultJobCount();
    batch.shaping = options.shaping;
    // Three quarters of what is free now, so the machine keeps room for everything else.
    batch.memoryBudget = availableMemory() / 4 * 3;
    if ((settings.outputTarget & OutputToFiles) == 0 && !options.previewPath && !options.quality) {
        // The record keeps results as previews only; without -p (or the quality report, which
        // is then what is wanted) nothing would be left behind.
        printer.printLine("tarvelo-cli: the settings write no screen files (output target: " +
                          std::string(nameOf(outputTargetNames(), settings.outputTarget - 1)) +
                          "); use -p to save the previews");
    }
    for (const std::string& picture : options.pictures) {
        guard.addInput(picture, "the picture");
    }
    const BatchResult result = convertPictures(options.pictures, settings, batch, guard, printer);
    finalSettings = result.finalSettings;
    printer.printLine("tarvelo-cli: " + summaryLine(result.counts, secondsSince(start)));
    return result.counts.failed > 0 || result.counts.notConverted > 0 ? ExitFailed : ExitDone;
}

int runScriptMode(const CliOptions& options, const ConversionSettings& settings, OutputGuard& guard,
                  ConsolePrinter& printer, ConversionSettings& finalSettings) {
    const auto start = std::chrono::steady_clock::now();
    ScriptOutputs outputs;
    outputs.outputFolder = options.outputDir;
    outputs.previewPath = options.previewPath;
    // With pictures the script runs once for each, so their previews need a folder; a single
    // run's preview is a file unless a folder is named.
    outputs.previewIsFolder =
        options.previewPath && (!options.pictures.empty() || namesFolder(*options.previewPath));
    if (options.previewPath && !preparePreviewPath(*options.previewPath, outputs.previewIsFolder)) {
        return ExitUsage;
    }
    const ScriptBatchResult result =
        runScriptFile(*options.scriptFile, options.pictures, settings, outputs, guard, printer);
    finalSettings = result.lastSettings;
    if (!result.loaded) {
        return ExitFailed;
    }
    const BatchCounts& runs = result.runs;
    const int total = runs.converted + runs.failed + runs.notConverted;
    printer.printLine("tarvelo-cli: " + std::to_string(total) + " script run" +
                      (total == 1 ? "" : "s") + ": " +
                      summaryLine(runs, secondsSince(start), "done"));
    return runs.failed > 0 || runs.notConverted > 0 ? ExitFailed : ExitDone;
}

/// Writes the record at the end of the work, unless that would replace a file the run read, an
/// output of the run, or a file that is not a settings record.
bool writeSettings(const std::string& path, const ConversionSettings& settings,
                   OutputGuard& guard) {
    if (const auto refused = guard.claim(path, OutputKind::SettingsRecord,
                                         OutputGuard::SettingsOwner, "--write-settings")) {
        printError(path + ": " + *refused + "; the settings are not written");
        return false;
    }
    if (!saveSettingsFile(settings, path)) {
        printError(path + ": cannot write the settings file");
        return false;
    }
    return true;
}

/// Whether this run may need Qt: a script (which may name any picture), a PNG preview, or a
/// picture that is not a BMP file. Qt is then started here, on the main thread, before any job
/// runs.
bool needsQt(const CliOptions& options) {
    if (options.scriptFile || options.previewPath) {
        return true;
    }
    for (const std::string& picture : options.pictures) {
        // A picture that cannot be opened fails the same way with or without Qt.
        std::error_code error;
        if (!std::filesystem::is_regular_file(picture, error)) {
            continue;
        }
        std::ifstream file(picture, std::ios::binary);
        char magic[2] = {0, 0};
        file.read(magic, 2);
        if (file.gcount() != 2 || magic[0] != 'B' || magic[1] != 'M') {
            return true;
        }
    }
    return false;
}

} // namespace

int runCommandLine(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<CliOptions> options = parseCliOptions(arguments, error);
    if (!options) {
        printError(error + " (see --help)");
        return ExitUsage;
    }
    if (options->help) {
        std::fputs(cliHelpText().c_str(), stdout);
        return ExitDone;
    }
    if (options->version) {
        std::printf("tarvelo-cli %s\n", TARVELO_VERSION);
        return ExitDone;
    }
    OutputGuard guard;
    ConversionSettings settings;
    if (!loadStartSettings(*options, settings, guard) || !checkCombinations(*options, settings)) {
        return ExitUsage;
    }
    if (options->pictures.empty() && !options->scriptFile && !options->showSettings &&
        !options->printOptions && !options->writeSettingsFile) {
        printError("no picture given (see --help)");
        return ExitUsage;
    }
    if (options->outputDir && !prepareFolder(*options->outputDir)) {
        return ExitUsage;
    }

    catchStopSignals();
    // The user's locale, as Qt's application object has always set it, whether or not Qt is
    // loaded for this run.
    std::setlocale(LC_ALL, "");
    if (needsQt(*options)) {
        std::string qtError;
        if (!startQtModule(qtError)) {
            printError(qtError);
        }
    }
    ConsolePrinter printer(!options->quiet && ::isatty(STDERR_FILENO) != 0);
    ConversionSettings finalSettings = settings;
    int status = ExitDone;
    if (options->scriptFile) {
        status = runScriptMode(*options, settings, guard, printer, finalSettings);
    } else if (!options->pictures.empty()) {
        status = runPictures(*options, settings, guard, printer, finalSettings);
    }
    if (stopRequested()) {
        stopQtModule();
        return stopExitStatus();
    }
    // What the work left: the last picture's record (its automatic palette entries filled
    // in), or the script's own record at the end of its last run.
    if (options->showSettings) {
        std::fputs(buildSettingsText("設定", finalSettings).c_str(), stdout);
    }
    if (options->printOptions) {
        std::printf("%s\n", settingsToOptionLine(finalSettings).c_str());
    }
    if (options->writeSettingsFile &&
        !writeSettings(*options->writeSettingsFile, finalSettings, guard)) {
        status = ExitFailed;
    }
    stopQtModule();
    return status;
}

} // namespace tarvelo
