#pragma once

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

/// How a picture is brought to the shape of the screen before it is converted.
enum class PictureFit {
    Stretch, ///< the whole picture, stretched as the converter scales it (the default)
    Cover,   ///< cut centrally to the screen's shape, then scaled
    Contain, ///< bars of a colour added to reach the screen's shape, then scaled
};

/// A rectangle of the source picture in its pixels, from its top-left corner.
struct CropRectangle {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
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
    PictureFit fit = PictureFit::Stretch;
    std::uint32_t fillColour = 0; ///< `RgbPixel` of the bars of PictureFit::Contain
    std::optional<CropRectangle> crop;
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
