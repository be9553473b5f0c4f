#pragma once

#include "engine/ConversionSettings.h"
#include "engine/ProgressCallback.h"
#include "engine/UserFeedback.h"
#include "formats/ScreenFileWriter.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tarvelo {

class PreviewStore;
class SourcePictureStore;

/// Where the time of one conversion went, stage by stage; each field adds up the stage's time.
/// Decoding happens line by line while the picture is resampled, so its share is counted apart
/// from the resampling it interleaves with.
struct StageTimes {
    std::chrono::nanoseconds decode{};
    std::chrono::nanoseconds resample{};
    std::chrono::nanoseconds palette{};
    std::chrono::nanoseconds encode{};
    std::chrono::nanoseconds write{};
    std::chrono::nanoseconds preview{};
};

/// What a conversion reaches outside itself: the two stores, the person using the program
/// (messages and save prompts) and the progress bar.
struct ConversionServices {
    SourcePictureStore& sources;
    PreviewStore& previews;
    UserFeedback& feedback;
    /// Told the percentage before each line of resampling and encoding; answering false stops
    /// the conversion (see `ConversionStatus::Stopped`). May be empty: never stops.
    ProgressCallback progress;
    /// Called after a preview was stored so the display can be drawn again. May be empty.
    std::function<void()> redrawMainDisplay;
    /// Output files are named from the source picture's file name but placed in this folder
    /// (the command line's output folder). Nothing: beside the source picture.
    std::optional<std::string> outputFolder;
    /// When set, receives the time of each stage (added to what it holds).
    StageTimes* stageTimes = nullptr;
    /// Threads the scaling of one large picture may use (1 or 2): 2 only where nothing else
    /// runs beside the conversion.
    int resampleThreads = 1;
};

/// How a conversion ended.
enum class ConversionStatus {
    /// Encoded to the end; `files` and `previewSlot` say where the result went.
    Converted,
    /// Given up at a failure that has been shown to the user (picture not decodable, too small,
    /// no palette, memory short, no free preview slot).
    Failed,
    /// The progress callback answered false. Nothing was shown, no file written, no preview
    /// stored: the one who asked to stop knows.
    Stopped,
};

/// What became of one `convertPicture` call.
struct ConversionResult {
    ConversionStatus status = ConversionStatus::Failed;
    /// The preview slot filled, or -1 when no preview was stored. A filled slot took over the
    /// caller's reference on the source picture; with -1 the caller still holds it.
    int previewSlot = -1;
    /// What the screen file writer did; nothing when `outputTarget` asks for no files or the
    /// conversion ended before writing.
    std::optional<ScreenFilesResult> files;

    bool storedPreview() const { return previewSlot >= 0; }
};
/// The path output file names are made from: the source path, or its file name in
/// `outputFolder` when one is given.
std::string outputNamePath(const std::string& sourcePath,
                           const std::optional<std::string>& outputFolder);

/// Converts the picture of source slot `sourceIndex` with `settings` (which receives the
/// automatic palette colours and, in `zeroMode` 2, the zero colour), writing screen files
/// and/or storing a preview as `outputTarget` says. Every failure is shown through the feedback
/// interface; a stop asked by the progress callback is not. No exception leaves it: memory that
/// cannot be obtained is shown as "メモリ不足です。" and fails the conversion. On every path
/// but a stored preview, everything the call obtained is released and a reserved preview slot
/// given back.
ConversionResult convertPicture(ConversionSettings& settings, int sourceIndex,
                                ConversionServices& services);

} // namespace tarvelo
