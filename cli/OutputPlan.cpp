/*
 * Derives the list of paths, each with its OutputKind, that one conversion writes, using the same
 * name makers as the screen file writer. The screen file names come from makeAutoFileName and the
 * palette names from replaceFileExtension on the same base. A preview PNG is added whether or not
 * files are a target.
 */
#include "cli/OutputPlan.h"

#include "formats/ScreenFileWriter.h"
#include "pipeline/ConversionPipeline.h"

#include <filesystem>

namespace tarvelo {

std::vector<PlannedOutput> plannedOutputs(const std::string& picture,
                                          const ConversionSettings& settings,
                                          const std::optional<std::string>& outputFolder,
                                          const std::optional<std::string>& previewFile) {
    std::vector<PlannedOutput> outputs;
    if ((settings.outputTarget & OutputToFiles) != 0) {
        const std::string base = outputNamePath(picture, outputFolder);
        const bool joined = settings.paletteOutput == 1;
        // A non-zero interlace gives two screen file names, the first and second of a pair. Zero
        // gives one.
        const std::vector<ScreenFileVariant> variants =
            settings.interlace != 0
                ? std::vector{ScreenFileVariant::FirstOfPair, ScreenFileVariant::SecondOfPair}
                : std::vector{ScreenFileVariant::Single};
        for (const ScreenFileVariant variant : variants) {
            outputs.push_back({makeAutoFileName(base, settings.screenMode, variant, joined),
                               OutputKind::ScreenFile});
        }
        // Only SCREEN5 and SCREEN7 have a palette to write out.
        if (settings.hasPaletteRegisters() && settings.paletteOutput == 2) {
            // screenMode 1 takes .PL7, and every other mode that has palette registers takes .PL5.
            outputs.push_back(
                {replaceFileExtension(base, settings.screenMode == 1 ? ".PL7" : ".PL5"),
                 OutputKind::GraphSaurusPalette});
        } else if (settings.hasPaletteRegisters() && settings.paletteOutput == 3) {
            // paletteOutput values other than 2 and 3 add no separate palette file here.
            outputs.push_back({replaceFileExtension(base, ".CSV"), OutputKind::CsvPalette});
        }
    }
    if (previewFile) {
        outputs.push_back({*previewFile, OutputKind::PngPreview});
    }
    return outputs;
}

std::string previewFileFor(const std::string& folder, const std::string& picture) {
    // stem drops the folder and the last extension, so "photos/cat.jpg" in folder "prev" becomes
    // "prev/cat.png". Two pictures with the same stem therefore name the same PNG.
    return (std::filesystem::path(folder) / std::filesystem::path(picture).stem()).string() +
           ".png";
}

} // namespace tarvelo
