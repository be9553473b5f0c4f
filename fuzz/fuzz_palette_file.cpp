// Any file read as a palette file.
#include "formats/PaletteFiles.h"
#include "tests/support/SilentFeedback.h"

#include <cstdio>
#include <cstdint>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelo;
    // Named by process id, so parallel fuzzing processes never share the file that each input
    // rewrites.
    static const std::string path = "/tmp/tarvelo-fuzz-palette-" + std::to_string(::getpid());
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // Zero-filled, so entries the reader leaves alone still pass the check.
    std::array<PaletteEntry, 16> palette{};
    testing::SilentFeedback feedback;
    readPaletteFile(path, palette, feedback);
    // Whatever the file holds, each of the 16 components must end in 0..7.
    for (const PaletteEntry& entry : palette) {
        if (entry.red < 0 || entry.red > 7 || entry.green < 0 || entry.green > 7 ||
            entry.blue < 0 || entry.blue > 7) {
            __builtin_trap();
        }
    }
    return 0;
}
