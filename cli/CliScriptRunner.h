#pragma once

#include "cli/BatchConverter.h"
#include "cli/ConsoleFeedback.h"
#include "cli/OutputGuard.h"
#include "engine/ConversionSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

/// Where a script run's outputs go.
struct ScriptOutputs {
    std::optional<std::string> outputFolder;
    /// Previews are saved here: a folder of one PNG per picture, or (`previewIsFolder` false)
    /// one file.
    std::optional<std::string> previewPath;
    bool previewIsFolder = false;
};

struct ScriptBatchResult {
    bool loaded = false;
    /// Runs that ended well, that ended at an error or showed a problem, and that a stop signal
    /// cut short or left unstarted.
    BatchCounts runs;
    /// The script's own record as the last run left it.
    ConversionSettings lastSettings;
};

/// Runs a script file once for each picture (preset as the source name) or once with no source
/// name. `SETTING` has no dialog here and counts as cancelled. Every output a `CONVERT` writes
/// is claimed from `guard` (each conversion its own owner, numbered in the order they happen);
/// previews are saved as `outputs` says, then dropped. A run that ends at an error prints the
/// message with the line and column where the failing command begins.
ScriptBatchResult runScriptFile(const std::string& scriptPath,
                                const std::vector<std::string>& pictures,
                                const ConversionSettings& currentSettings,
                                const ScriptOutputs& outputs, OutputGuard& guard,
                                ConsolePrinter& printer);

/// 1-based line and column (in characters) of a byte position of a CP932 text.
struct TextPlace {
    int line = 1;
    int column = 1;
};
TextPlace placeOfPosition(const std::string& cp932Text, std::size_t position);

} // namespace tarvelo
