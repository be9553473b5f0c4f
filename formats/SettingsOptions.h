#pragma once

#include "engine/ConversionSettings.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The fields of the settings record as command-line options ("--mode 8", "--no-diffusion"),
// both ways: one option applied onto a record, and a record printed as the shortest list of
// options that rebuilds it from the defaults. Shared by tarvelo-cli and the desktop program's
// settings dialog, which shows the printed line.

/// One option of the table. `valueName` is empty for an option without a value ("--interlace");
/// `help` is one line of English for --help and the manual.
struct SettingsOption {
    std::string_view name;
    std::string_view valueName;
    std::string_view help;
    /// Sets the fields the option stands for. Returns why the value is refused (the values it
    /// allows), or nothing; `settings` is unchanged on error.
    std::function<std::optional<std::string>(ConversionSettings& settings, std::string_view value)>
        apply;
    /// Appends to `out` the options (each applied to `built` too) that bring the fields this
    /// row prints from `built` to `target`. Null for rows another row prints.
    std::function<void(const ConversionSettings& target, ConversionSettings& built,
                       std::vector<std::string>& out)>
        print;

    bool takesValue() const { return !valueName.empty(); }
};

/// Every settings option, in the order --help lists them (and the printer emits them).
std::span<const SettingsOption> settingsOptions();

/// The option of that name ("--mode", or a spelling such as "--zero-color"), or null.
const SettingsOption* findSettingsOption(std::string_view name);

/// Applies one option with its value (ignored by options without one). Returns the error text,
/// which names the option and the values it allows, or nothing; `settings` is unchanged then.
std::optional<std::string> applySettingsOption(ConversionSettings& settings,
                                               const SettingsOption& option,
                                               std::string_view value);

/// Applies options given as separate words ("--mode", "8", "--interlace", ...) in their order.
/// Returns the first error (the record then holds the options before it), or nothing.
std::optional<std::string> applySettingsOptions(ConversionSettings& settings,
                                                std::span<const std::string> words);

/// The shortest option words that rebuild `settings` from the defaults, byte for byte: for
/// every record a settings file can load (reserved bytes and flag values other than 0 and 1 go
/// through --record-byte). A record with values out of range is printed as it would load
/// (normalised). Empty for the defaults.
std::vector<std::string> settingsToOptionWords(const ConversionSettings& settings);

/// The same words joined by blanks: one line to paste after `tarvelo-cli`.
std::string settingsToOptionLine(const ConversionSettings& settings);

} // namespace tarvelo
