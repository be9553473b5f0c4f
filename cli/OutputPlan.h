#pragma once

#include "cli/OutputGuard.h"
#include "engine/ConversionSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

struct PlannedOutput {
    std::string path;
    OutputKind kind;
};

/// The files a conversion of `picture` with `settings` writes, named as the screen file writer
/// and the command line name them: the screen file or interlaced pair (in `outputFolder` when
/// given), the palette file that `paletteOutput` asks for, and the preview PNG when
/// `previewFile` is given.
std::vector<PlannedOutput> plannedOutputs(const std::string& picture,
                                          const ConversionSettings& settings,
                                          const std::optional<std::string>& outputFolder,
                                          const std::optional<std::string>& previewFile);

/// The PNG a preview of `picture` is saved as inside a preview folder.
std::string previewFileFor(const std::string& folder, const std::string& picture);

} // namespace tarvelo
