#pragma once

#include "cli/PictureShaping.h"
#include "formats/SettingsOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

/// A settings option as given on the command line, applied later on top of the start record.
struct SettingsChange {
    const SettingsOption* option = nullptr;
    std::string value;
};

/// What the command line asked for.
struct CliOptions {
    std::vector<std::string> pictures;
    std::optional<std::string> settingsFile;
    std::vector<SettingsChange> settingsChanges;
    std::optional<std::string> outputDir;
    std::optional<std::string> previewPath;
    std::optional<std::string> writeSettingsFile;
    std::optional<std::string> scriptFile;
    PictureShaping shaping;
    bool showSettings = false;
    bool printOptions = false;
    int jobs = 0; ///< 0: as many as the machine has cores (and memory)
    bool quiet = false;
    bool timings = false; ///< print each stage's time for every picture
    bool quality = false; ///< print how close each result comes to its picture
    bool help = false;
    bool version = false;
};

/// One option of tarvelo-cli itself (the settings options come from `settingsOptions()`).
struct CliOption {
    std::string_view longName;  ///< "--output-dir"
    char shortName;             ///< 'o', or 0 for none
    std::string_view valueName; ///< "DIR"; empty for an option without a value
    std::string_view help;
    /// Stores the option; returns why the value is refused, or nothing.
    std::function<std::optional<std::string>(CliOptions& options, std::string_view value)> take;

    bool takesValue() const { return !valueName.empty(); }
};

/// The program's own options, in the order --help lists them.
std::span<const CliOption> cliOptions();

/// Parses the arguments (without the program name): "--name VALUE", "--name=VALUE", "-x VALUE",
/// "-xVALUE", clusters of short options without values ("-qV"), and "--" before pictures that
/// begin with "-". On a usage error returns nothing and puts the reason into `error`.
std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error);

/// The text `--help` prints.
std::string cliHelpText();

} // namespace tarvelo
