#pragma once

#include "engine/ConversionSettings.h"
#include "engine/ProgressCallback.h"
#include "engine/UserFeedback.h"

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
    /// Moves the progress bar; never asks to stop. May be empty.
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

/// Converts the picture of source slot `sourceIndex` with `settings` (which receives the
/// automatic palette colours and, in `zeroMode` 2, the zero colour), writing screen files
/// and/or storing a preview as `outputTarget` says. Every failure is shown through the feedback
/// interface. Returns the preview slot it filled, or -1 when no preview was stored; the caller
/// keeps its source reference only in the second case and releases it then.
int convertPicture(ConversionSettings& settings, int sourceIndex, ConversionServices& services);

} // namespace tarvelo
