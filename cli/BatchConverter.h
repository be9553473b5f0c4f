#pragma once

#include "cli/ConsoleFeedback.h"
#include "cli/OutputGuard.h"
#include "cli/PictureLoading.h"
#include "engine/ConversionSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

struct BatchOptions {
    /// Screen and palette files go here instead of beside each picture.
    std::optional<std::string> outputFolder;
    /// Where rendered previews are saved as PNG: a file, or a folder of one PNG per picture.
    std::optional<std::string> previewPath;
    bool previewPathIsFolder = false;
    int jobs = 1;
    /// How pictures are cut or framed before they are converted.
    PictureShaping shaping;
    /// Memory the jobs may take at once (see MemoryBudget); 0 for no bound.
    std::uint64_t memoryBudget = 0;
    /// Print each picture's stage times.
    bool timings = false;
    /// Print each picture's quality scores (on standard output, in picture order, at the end).
    bool quality = false;
};

/// How a batch went, for the exit status and the summary line.
struct BatchCounts {
    int converted = 0;
    int failed = 0;
    int notConverted = 0; ///< left when a stop was asked for
};

struct BatchResult {
    BatchCounts counts;
    /// The record as the last picture's conversion left it (automatic palette filled in).
    ConversionSettings finalSettings;
};

/// Converts each picture with a copy of `settings`, up to `jobs` at a time; each job has its
/// own stores. Every output is claimed from `guard` first, picture by picture in their order
/// before any job starts, so a clash refuses the later picture whatever the timing. A picture
/// fails when any error or warning was shown for it or an output was refused. Stops taking
/// pictures (and asks the one under way to stop) once a stop signal arrived.
BatchResult convertPictures(const std::vector<std::string>& pictures,
                            const ConversionSettings& settings, const BatchOptions& options,
                            OutputGuard& guard, ConsolePrinter& printer);

/// "12 converted, 1 failed, 3.4 s" (and what a stop left undone); `doneWord` instead of
/// "converted" for what is counted otherwise.
std::string summaryLine(const BatchCounts& counts, double seconds,
                        std::string_view doneWord = "converted");

} // namespace tarvelo
