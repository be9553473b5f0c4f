/*
 * Keeps up to fifty conversion results in fixed slots and tracks which one is shown. A conversion
 * reserves a slot with `createPreviewBitmaps`, fills its source view with `drawSourceView`, and
 * then either `storeResult` turns it into a slot in use or `abandonPreviewSlot` frees it again.
 * Freeing a slot in use gives its reference back to the `SourcePictureStore` and moves the current
 * preview on. Navigation wraps around all slots and skips those not in use.
 */
#include "pipeline/PreviewStore.h"

#include "engine/PreviewRenderer.h"
#include "pipeline/SourcePictureStore.h"

#include <cassert>

namespace tarvelo {

namespace {

// The pixel count of one preview picture; the `size_t` casts keep the product out of `int`
// arithmetic.
constexpr std::size_t SurfaceSize =
    static_cast<std::size_t>(PreviewWidth) * static_cast<std::size_t>(PreviewHeight);

bool validIndex(int index) { return index >= 0 && index < PreviewStore::SlotCount; }

} // namespace

PreviewStore::PreviewStore(SourcePictureStore& sources) : m_sources(sources) {}

int PreviewStore::findFreePreviewSlot() const {
    for (int index = 0; index < SlotCount; ++index) {
        const PreviewSlot& candidate = m_slots[static_cast<std::size_t>(index)];
        if (!candidate.reserved && !candidate.inUse) {
            return index;
        }
    }
    return -1;
}

bool PreviewStore::createPreviewBitmaps(int index) {
    if (!validIndex(index)) {
        return false;
    }
    PreviewSlot& target = m_slots[static_cast<std::size_t>(index)];
    if (target.reserved || target.inUse) {
        return false;
    }
    // Both arrays are zero-filled, so a slot shows black until something is drawn.
    try {
        target.resultPixels.assign(SurfaceSize, 0);
        target.sourcePixels.assign(SurfaceSize, 0);
    } catch (const std::bad_alloc&) {
        // A failed allocation resets the whole slot, so a half-made array is not kept and the slot
        // stays free.
        target = PreviewSlot{};
        return false;
    }
    // The slot is marked reserved only after both arrays exist.
    target.reserved = true;
    return true;
}

void PreviewStore::drawSourceView(int index, const std::vector<RgbPixel>& pixels,
                                  std::int32_t width, std::int32_t height) {
    if (!validIndex(index) || width <= 0 || height <= 0) {
        return;
    }
    PreviewSlot& target = m_slots[static_cast<std::size_t>(index)];
    assert(pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A slot whose source view was never allocated by `createPreviewBitmaps` is left untouched.
    if (target.sourcePixels.size() != SurfaceSize) {
        return;
    }
    // Nearest neighbour: a 512 x 212 picture shows each line twice, a 256 x 424 one each dot twice.
    for (std::int64_t y = 0; y < PreviewHeight; ++y) {
        // Integer scaling picks the nearest source line: with height 212 and preview height 424, y
        // = 3 gives 3 * 212 / 424 = 1. The 64-bit product cannot overflow.
        const std::int64_t sourceRow = y * height / PreviewHeight;
        for (std::int64_t x = 0; x < PreviewWidth; ++x) {
            const std::int64_t sourceColumn = x * width / PreviewWidth;
            target.sourcePixels[static_cast<std::size_t>(y * PreviewWidth + x)] =
                pixels[static_cast<std::size_t>(sourceRow * width + sourceColumn)];
        }
    }
}

void PreviewStore::abandonPreviewSlot(int index) {
    if (!validIndex(index)) {
        return;
    }
    PreviewSlot& target = m_slots[static_cast<std::size_t>(index)];
    // A slot already in use is left alone, so its source reference is never lost here.
    if (target.reserved && !target.inUse) {
        target = PreviewSlot{};
    }
}

void PreviewStore::storeResult(int index, std::vector<std::uint8_t> encodedData,
                               const ConversionSettings& settings, std::int32_t sourceIndex) {
    assert(validIndex(index));
    PreviewSlot& target = m_slots[static_cast<std::size_t>(index)];
    assert(target.reserved && !target.inUse);
    target.encodedData = std::move(encodedData);
    target.settings = settings;
    target.sourceIndex = sourceIndex;
    // Rendering reads the slot's own copies of the data and settings, which is why they are stored
    // first.
    renderPreview(target.encodedData, target.resultPixels, target.settings);
    target.reserved = false;
    target.inUse = true;
    m_currentPreview = index;
    m_showSource = false;
}

void PreviewStore::freePreview(int index) {
    if (!isInUse(index)) {
        return;
    }
    PreviewSlot& target = m_slots[static_cast<std::size_t>(index)];
    // The source index is saved before the reset clears it.
    const std::int32_t sourceIndex = target.sourceIndex;
    target = PreviewSlot{};
    m_sources.releaseSource(sourceIndex);
    if (m_currentPreview == index) {
        // The slot is already free here, so the search cannot return `index` itself; -1 when no
        // slot is in use.
        m_currentPreview = nextPreview(index);
    }
}

void PreviewStore::freeAllPreviews() {
    for (int index = 0; index < SlotCount; ++index) {
        freePreview(index);
    }
}

int PreviewStore::nextPreview(int index) const {
    for (int step = 1; step <= SlotCount; ++step) {
        // The second modulo keeps the candidate in range for -1: index -1, step 1 gives slot 0.
        const int candidate = ((index + step) % SlotCount + SlotCount) % SlotCount;
        if (isInUse(candidate)) {
            return candidate;
        }
    }
    return -1;
}

int PreviewStore::previousPreview(int index) const {
    for (int step = 1; step <= SlotCount; ++step) {
        // Going back from slot 0, step 1: (-1 % 50 + 50) % 50 = 49, so the search wraps to the
        // last slot.
        const int candidate = ((index - step) % SlotCount + SlotCount) % SlotCount;
        if (isInUse(candidate)) {
            return candidate;
        }
    }
    return -1;
}

int PreviewStore::previewPosition(int index) const {
    if (!validIndex(index)) {
        return -1;
    }
    int position = 0;
    // Counts the slots in use up to and including `index`; a slot not in use gets the position of
    // the last one before it.
    for (int candidate = 0; candidate <= index; ++candidate) {
        position += isInUse(candidate) ? 1 : 0;
    }
    return position;
}

int PreviewStore::previewCount() const {
    int count = 0;
    for (const PreviewSlot& candidate : m_slots) {
        count += candidate.inUse ? 1 : 0;
    }
    return count;
}

bool PreviewStore::setCurrentPreview(int index) {
    if (!isInUse(index)) {
        return false;
    }
    m_currentPreview = index;
    return true;
}

const PreviewSlot& PreviewStore::slot(int index) const {
    assert(validIndex(index));
    return m_slots[static_cast<std::size_t>(index)];
}

bool PreviewStore::isInUse(int index) const {
    return validIndex(index) && m_slots[static_cast<std::size_t>(index)].inUse;
}

} // namespace tarvelo
