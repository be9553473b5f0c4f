/*
 * Defines the command-line options, turns the argument list into a CliOptions record, and builds
 * the --help text. cliOptions() builds one static table; each entry carries a take function that
 * checks a value and stores it. textOption and switchOption make the generic entries, and
 * takeJobs, takeFit, takeFillColour and takeCrop check their own values. Parser reads the
 * arguments once, left to right. It looks a long name up in this table first, then among the
 * settings options, whose values are only queued in settingsChanges, in the order given.
 * cliHelpText lays out both tables with names on the left and help wrapped in a right-hand column.
 */
#include "cli/CliOptions.h"

#include "formats/OptionValues.h"

#include <array>
#include <climits>

namespace tarvelo {

namespace {

using Refusal = std::optional<std::string>;

/// An option that stores its value into a text field.
CliOption textOption(std::string_view longName, char shortName, std::string_view valueName,
                     std::string_view help, std::optional<std::string> CliOptions::*field) {
    // The lambda captures the member pointer, so one helper serves every text field. Giving the
    // option again overwrites the earlier value, so the last one wins.
    return {longName, shortName, valueName, help,
            [field](CliOptions& options, std::string_view value) -> Refusal {
                options.*field = std::string(value);
                return std::nullopt;
            }};
}

/// An option without a value that switches a field on.
CliOption switchOption(std::string_view longName, char shortName, std::string_view help,
                       bool CliOptions::*field) {
    // The empty value name makes the parser's take step refuse an attached value ("--quiet=x"),
    // and it stops the switch from consuming the argument that follows it.
    return {longName, shortName, "", help,
            [field](CliOptions& options, std::string_view) -> Refusal {
                options.*field = true;
                return std::nullopt;
            }};
}

Refusal takeJobs(CliOptions& options, std::string_view value) {
    // Only 1 to 256 is accepted, so "0", "300" or "4x" is refused and options.jobs is left as it
    // was.
    const std::optional<std::int64_t> jobs = readInteger(value, 1, 256);
    if (!jobs) {
        return "\"" + std::string(value) + "\" is not a number from 1 to 256";
    }
    options.jobs = static_cast<int>(*jobs);
    return std::nullopt;
}

Refusal takeFit(CliOptions& options, std::string_view value) {
    constexpr std::array<std::pair<std::string_view, PictureFit>, 3> Fits = {
        {{"stretch", PictureFit::Stretch},
         {"cover", PictureFit::Cover},
         {"contain", PictureFit::Contain}}};
    for (const auto& [word, fit] : Fits) {
        // Case is ignored, so "Cover" and "CONTAIN" both match; the first matching word sets the
        // fit.
        if (equalsIgnoringCase(value, word)) {
            options.shaping.fit = fit;
            return std::nullopt;
        }
    }
    return "\"" + std::string(value) + "\" is not one of stretch, cover or contain";
}

Refusal takeFillColour(CliOptions& options, std::string_view value) {
    const std::optional<std::uint32_t> colour = readHexColour(value);
    if (!colour) {
        return "\"" + std::string(value) + "\" is not a colour RRGGBB (six hexadecimal digits)";
    }
    options.shaping.fillColour = *colour;
    return std::nullopt;
}

Refusal takeCrop(CliOptions& options, std::string_view value) {
    const std::vector<std::string_view> parts = splitAt(value, ',');
    std::array<std::int64_t, 4> numbers{};
    // Exactly four comma-separated parts are required. With any other count, the nullopt on the
    // first pass produces the refusal. Example: "10,20,300,200" gives X=10, Y=20, W=300, H=200,
    // while "10,20,0,5" is refused because a width starts at 1.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // X and Y from 0, width and height from 1.
        const auto number =
            parts.size() == 4 ? readInteger(parts[i], i < 2 ? 0 : 1, INT32_MAX) : std::nullopt;
        if (!number) {
            return "\"" + std::string(value) +
                   "\" is not X,Y,W,H (whole numbers, X and Y from 0, W and H from 1)";
        }
        numbers[i] = *number;
    }
    // The casts are exact because each number was bounded to INT32_MAX.
    options.shaping.crop =
        CropRectangle{static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1]),
                      static_cast<std::int32_t>(numbers[2]), static_cast<std::int32_t>(numbers[3])};
    return std::nullopt;
}

// This order is the order of the --help listing and of the searches in findLong and findShort. A
// short name of 0 means the option has only its long form.
std::vector<CliOption> buildTable() {
    using O = CliOptions;
    return {
        textOption("--settings", 's', "FILE",
                   "start from this settings file, a 288-byte record (default: TARVELO.TVL in "
                   "the current folder when it exists, else the defaults)",
                   &O::settingsFile),
        textOption("--output-dir", 'o', "DIR",
                   "write screen and palette files into DIR, created when missing (default: "
                   "beside each picture)",
                   &O::outputDir),
        textOption("--preview", 'p', "PATH",
                   "save the 512x424 preview as a PNG file; a folder (created when missing) "
                   "when PATH ends in / or is one, or several pictures are given",
                   &O::previewPath),
        textOption("--write-settings", 0, "FILE",
                   "write the settings record as it stands after the work (after a script: "
                   "the script's record); without a picture, the record -s and the options make",
                   &O::writeSettingsFile),
        switchOption("--show-settings", 0,
                     "print the settings read-out (as --write-settings "
                     "would write it)",
                     &O::showSettings),
        switchOption("--print-options", 0,
                     "print the options that make the same record from "
                     "the defaults (as --write-settings would write it)",
                     &O::printOptions),
        {"--fit", 0, "stretch|cover|contain",
         "with scaling (--resize): stretch the whole picture to the screen (the default); "
         "cover: cut it centrally to the screen's shape on a 4:3 television, then scale; "
         "contain: add bars (see --fill-colour) to reach that shape, then scale. That shape is "
         "1.38:1: a dot is 8/7 as wide as high, as the video chip's 5.37 MHz dots are 16/7 of "
         "the 12.27 MHz square dots of a 525-line set and each line takes two of its lines",
         takeFit},
        {"--fill-colour", 0, "RRGGBB", "colour of the bars --fit contain adds (default 000000)",
         takeFillColour},
        {"--crop", 0, "X,Y,W,H",
         "convert only this part of each picture, in its pixels from the top-left corner "
         "(before --fit)",
         takeCrop},
        textOption("--script", 0, "FILE",
                   "run a script once for each PICTURE (the picture preset as the source "
                   "name), or once when no picture is given",
                   &O::scriptFile),
        {"--jobs", 'j', "N",
         "convert up to N pictures at once (default: the cores, fewer when the pictures need "
         "more memory than the machine has free)",
         takeJobs},
        switchOption("--quiet", 'q', "no progress bar", &O::quiet),
        switchOption("--timings", 0,
                     "print where each picture's time went (read, decode, resample, palette, "
                     "encode, write, preview) on standard error",
                     &O::timings),
        switchOption("--quality", 0,
                     "print for each picture how close the result comes to the picture scaled "
                     "to the screen, as the eye sees both: mean CIEDE2000 (lower is closer) and "
                     "SSIM (1 is identical), and their means over all pictures",
                     &O::quality),
        switchOption("--help", 'h', "show this text", &O::help),
        switchOption("--version", 'V', "show the version", &O::version),
    };
}

const CliOption* findLong(std::string_view name) {
    // "--fill-color" is accepted by renaming it before the search, so it never needs its own table
    // entry.
    if (name == "--fill-color") {
        name = "--fill-colour";
    }
    for (const CliOption& option : cliOptions()) {
        if (option.longName == name) {
            return &option;
        }
    }
    return nullptr;
}

const CliOption* findShort(char name) {
    for (const CliOption& option : cliOptions()) {
        // The check against 0 keeps long-only entries from matching.
        if (option.shortName != 0 && option.shortName == name) {
            return &option;
        }
    }
    return nullptr;
}

/// Reads the arguments one by one; each step consumes one argument and maybe its value.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    std::optional<CliOptions> run(std::string& error) {
        // The loop ends at the first error because of the condition on error. m_next is advanced
        // here, and take() may advance it once more to consume a value.
        for (m_next = 0; m_next < m_arguments.size() && error.empty();) {
            const std::string& argument = m_arguments[m_next++];
            // A lone "-", or any word not starting with '-', is a picture. After "--", every
            // argument is a picture, even "-q".
            if (m_onlyPictures || argument.size() < 2 || argument[0] != '-') {
                m_options.pictures.push_back(argument);
            } else if (argument == "--") {
                m_onlyPictures = true;
            } else if (argument[1] == '-') {
                error = takeLong(argument);
            } else {
                error = takeShorts(argument);
            }
        }
        if (!error.empty()) {
            return std::nullopt;
        }
        return m_options;
    }

private:
    /// "--name", "--name VALUE" or "--name=VALUE".
    std::string takeLong(const std::string& argument) {
        // Only the first '=' splits. "--crop=1,2,3,4" gives the name "--crop" and the attached
        // value "1,2,3,4", and "--quiet" has no attached value.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::optional<std::string> attached =
            equals == std::string::npos ? std::nullopt : std::optional(argument.substr(equals + 1));
        if (const CliOption* option = findLong(name)) {
            return take(name, option->valueName, attached,
                        [&](std::string_view value) { return option->take(m_options, value); });
        }
        // Settings options are only recorded here. loadStartSettings applies them later, in this
        // order, on top of the starting record.
        if (const SettingsOption* option = findSettingsOption(name)) {
            return take(name, option->valueName, attached, [&](std::string_view value) -> Refusal {
                m_options.settingsChanges.push_back({option, std::string(value)});
                return std::nullopt;
            });
        }
        return "unknown option " + name;
    }

    /// "-x", "-x VALUE", "-xVALUE", or several options without values together ("-qV").
    std::string takeShorts(const std::string& argument) {
        // Switches are taken one after another and the loop continues. The first option that takes
        // a value ends the argument: the rest of the characters is its value, otherwise the next
        // argument is. For "-qj4", q is switched on and j takes "4".
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const CliOption* option = findShort(argument[at]);
            const std::string name = std::string("-") + argument[at];
            if (option == nullptr) {
                return "unknown option " + name;
            }
            if (!option->takesValue()) {
                if (Refusal refused = option->take(m_options, "")) {
                    return *refused;
                }
                continue;
            }
            const std::optional<std::string> attached =
                at + 1 < argument.size() ? std::optional(argument.substr(at + 1)) : std::nullopt;
            return take(name, option->valueName, attached,
                        [&](std::string_view value) { return option->take(m_options, value); });
        }
        // A cluster made only of switches, such as "-qV", ends here with no error.
        return {};
    }

    template <typename Store>
    std::string take(const std::string& name, std::string_view valueName,
                     const std::optional<std::string>& attached, Store store) {
        std::string value;
        // Four cases: an option without a value refuses an attached value; an attached value is
        // used as it is; otherwise the next argument is consumed, even if it starts with '-'; and
        // at the end of the arguments the option is refused.
        if (valueName.empty()) {
            if (attached) {
                return "option " + name + " takes no value";
            }
        } else if (attached) {
            value = *attached;
        } else if (m_next < m_arguments.size()) {
            value = m_arguments[m_next++];
        } else {
            return "option " + name + " needs a value (" + std::string(valueName) + ")";
        }
        if (Refusal refused = store(value)) {
            // The refusal is prefixed with the name as written, for example "-j: \"0\" is not a
            // number from 1 to 256".
            return name + ": " + *refused;
        }
        return {};
    }

    const std::vector<std::string>& m_arguments;
    std::size_t m_next = 0;
    bool m_onlyPictures = false;
    CliOptions m_options;
};

/// `text` broken into lines of at most `width` characters (counting bytes; the texts are ASCII).
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    // The list starts with one empty line so the first word always has a line to join. A word
    // longer than the width is never split; it simply gets a line of its own.
    std::vector<std::string> lines(1);
    for (const std::string_view word : splitAt(text, ' ')) {
        // With width 49, a line of 45 bytes and a word of 4, the sum 45+1+4=50 exceeds 49, so the
        // word starts a new line.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
            lines.emplace_back();
        }
        lines.back() += (lines.back().empty() ? "" : " ") + std::string(word);
    }
    return lines;
}

/// One option of --help: its names on the left, its help wrapped in the right-hand column.
void appendHelp(std::string& text, std::string names, std::string_view help) {
    // The help column is 79-30 = 49 characters wide.
    constexpr std::size_t Column = 30;
    constexpr std::size_t Width = 79;
    names = "  " + names;
    const std::vector<std::string> lines = wrapped(help, Width - Column);
    // When the names and a two-space gap do not fit before column 30, the names get a line of
    // their own and the help starts on the next line.
    if (names.size() + 2 > Column) {
        text += names + "\n";
        names.clear();
    }
    for (const std::string& line : lines) {
        // The first line is padded out to the column. Clearing names afterwards makes each
        // continuation line start with 30 spaces.
        names.resize(Column, ' ');
        text += names + line + "\n";
        names.clear();
    }
}

} // namespace

std::span<const CliOption> cliOptions() {
    // The table is built on the first call only. The pointers that findLong and findShort return
    // stay valid because the vector is never changed after that.
    static const std::vector<CliOption> table = buildTable();
    return table;
}

std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
    // The error is cleared because the parser's loop runs only while the error is empty.
    error.clear();
    return Parser(arguments).run(error);
}

std::string cliHelpText() {
    std::string text = "Usage: tarvelo-cli [options] PICTURE...\n"
                       "Converts pictures into MSX screen files (BSAVE) as the settings say.\n\n";
    for (const CliOption& option : cliOptions()) {
        // Options without a short name get four spaces in its place, so every long name lines up
        // after "-x, ".
        std::string names = option.shortName != 0 ? std::string("-") + option.shortName + ", "
                                                  : std::string("    ");
        names += std::string(option.longName);
        if (option.takesValue()) {
            names += " " + std::string(option.valueName);
        }
        appendHelp(text, names, option.help);
    }
    text += "\nSettings, applied in the order given on top of the record that -s FILE, "
            "TARVELO.TVL\nor the defaults supply:\n";
    for (const SettingsOption& option : settingsOptions()) {
        appendHelp(text,
                   std::string(option.name) +
                       (option.takesValue() ? " " + std::string(option.valueName) : ""),
                   option.help);
    }
    text += R"(
Output names are always automatic here: screen files take the picture's name with the
mode's extension (.SC5, .SR5, .S51/.S50, ...) whatever the automatic-name setting says,
and palette files take the picture's name with .PL5/.PL7 or .CSV. No output is written
over a file the run reads, over another output of the run, or over a file of another
kind: that picture fails instead.
Pictures may be BMP files or any picture Qt reads (PNG, JPEG, GIF, ...).
Exit status: 0 when every picture was converted and written, 1 when any failed,
2 for a usage error, 130 or 143 when stopped by SIGINT or SIGTERM.
The user manual (docs/manual.md) tells how to load the files on an MSX.
)";
    return text;
}

} // namespace tarvelo
