// A BMP file's bytes, loaded as the program loads a dropped file (through a file on disk into
// the source store) and decoded from the slot; the bytes are also decoded directly as a DIB
// block, as a clipboard picture would be.
#include "engine/DibDecoder.h"
#include "pipeline/SourcePictureStore.h"
#include "tests/support/SilentFeedback.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void checkPicture(const std::optional<tarvelo::Picture>& picture) {
    if (!picture) {
        return;
    }
    // Every dot must be there and have bits 24..31 clear.
    const std::size_t expected =
        static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height);
    if (picture->pixels.size() != expected) {
        __builtin_trap();
    }
    for (const tarvelo::RgbPixel pixel : picture->pixels) {
        if ((pixel >> 24) != 0) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelo;
    static const std::string path = "/tmp/tarvelo-fuzz-bmp-" + std::to_string(::getpid());
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    SourcePictureStore sources;
    testing::SilentFeedback feedback;
    const int index = sources.loadBmpFile(path, feedback);
    sources.setFileHolding(FileHolding::Mapped);
    const int mapped = sources.loadBmpFile(path, feedback);
    if ((index >= 0) != (mapped >= 0)) {
        std::abort(); // a mapped file is taken or refused as the file read into memory is
    }
    if (index >= 0) {
        const SourcePictureSlot& slot = sources.slot(index);
        if (!std::equal(slot.dibBlock.begin(), slot.dibBlock.end(),
                        sources.slot(mapped).dibBlock.begin(),
                        sources.slot(mapped).dibBlock.end())) {
            std::abort();
        }
        checkPicture(decodeDib(slot.dibBlock, slot.rowsOffset));
        sources.releaseSource(index);
        sources.releaseSource(mapped);
    }
    checkPicture(decodeDib(std::span(data, size), std::nullopt));
    return 0;
}
