#pragma once

#include "cli/ConsoleFeedback.h"
#include "cli/PictureShaping.h"
#include "pipeline/SourcePictureStore.h"

#include <string>

namespace tarvelo {

/// Lets the store's loader read pictures that are not BMP files (PNG, JPEG, GIF, ...) through
/// Qt, handed over as 24-bit DIB blocks; BMP files still go through the store's own loader.
void acceptOtherPictureFormats(SourcePictureStore& sources);

/// Puts a picture file into the source store with one reference, cropped and fitted as
/// `shaping` says. Returns the slot, or -1 after showing why (a file that cannot be read, a
/// crop outside the picture, "メモリ不足です。" when memory runs out).
int loadPictureIntoStore(const std::string& path, SourcePictureStore& sources,
                         ConsoleFeedback& feedback, const PictureShaping& shaping);

} // namespace tarvelo
