/*
 * Loads one picture file into the source store. When shaping asks for a crop or a fit, the stored
 * picture is swapped for the shaped one under the same path. Every failure is shown through
 * feedback and returned as -1. A std::bad_alloc raised while loading, decoding, shaping or
 * encoding is caught once, at the top.
 */
#include "cli/PictureLoading.h"

#include "cli/QtModule.h"
#include "engine/DibDecoder.h"
#include "engine/DibEncoder.h"

#include <new>

namespace tarvelo {

namespace {

constexpr const char* UnsupportedMessage = "読み込めません。非対応の形式です。";
constexpr const char* OutOfMemoryMessage = "メモリ不足です。";

/// Replaces the picture of `slot` by its cropped or fitted form, keeping its path.
int shapeStoredPicture(int slot, SourcePictureStore& sources, ConsoleFeedback& feedback,
                       const PictureShaping& shaping) {
    const SourcePictureSlot& stored = sources.slot(slot);
    // The path is copied out before releaseSource, so it does not depend on what that call leaves
    // in the slot.
    const std::string path = stored.path;
    std::optional<Picture> picture = decodeDib(stored.dibBlock, stored.rowsOffset);
    // The undecoded block is not needed any more: a large photo is held once, not twice.
    sources.releaseSource(slot);
    if (!picture) {
        feedback.showMessage(UnsupportedMessage, "Error", MessageOwner::None, MessageIcon::Warning);
        return -1;
    }
    if (const std::optional<std::string> refused = shapePicture(*picture, shaping)) {
        feedback.reportProblem(*refused);
        return -1;
    }
    std::vector<std::uint8_t> block = encodeDib24(*picture);
    // The decoded pixels are freed before the store takes the re-encoded block.
    picture.reset();
    // The shaped picture goes into the slot that adoptDibBlock returns, and that slot number is
    // what the caller gets.
    return sources.adoptDibBlock(block, std::nullopt, path);
}

} // namespace

void acceptOtherPictureFormats(SourcePictureStore& sources) {
    sources.setOtherPictureReader(readPictureWithQt);
}

int loadPictureIntoStore(const std::string& path, SourcePictureStore& sources,
                         ConsoleFeedback& feedback, const PictureShaping& shaping) {
    try {
        const int slot = sources.loadPictureFile(path, feedback);
        // A negative slot means the store could not load the file. The store's own failure message
        // is shown.
        if (slot < 0) {
            feedback.showMessage(SourceLoadFailedMessage, "Error", MessageOwner::None,
                                 MessageIcon::Warning);
            return -1;
        }
        // With Stretch and no crop, the loaded slot is returned untouched and nothing is decoded.
        return shaping.changesPictures() ? shapeStoredPicture(slot, sources, feedback, shaping)
                                         : slot;
    } catch (const std::bad_alloc&) {
        feedback.showMessage(OutOfMemoryMessage, "Error", MessageOwner::None, MessageIcon::Warning);
        return -1;
    }
}

} // namespace tarvelo
