/*
 * Times the palette-mode encoder on whole screens and palette determination on a photo-like
 * picture, using Google Benchmark. makeJob builds every input once, outside the timed loop: the
 * picture, the settings, the palette and the half-tone tile list. Each iteration therefore times
 * only encodePaletteMode or determinePalette. The cases pass screenMode 0, 1 and 2, with and
 * without interlace and mesh tiles.
 */
#include "engine/HalfToneTiles.h"
#include "engine/PaletteDetermination.h"
#include "engine/PaletteModeEncoder.h"
#include "tests/support/SilentFeedback.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

/// A deterministic photo-like picture: smooth colour waves with a little fine texture, so that
/// most of the 512 colour bins are filled and the nearest searches rarely stop early.
std::vector<RgbPixel> photoLikePicture(int width, int lines) {
    std::vector<RgbPixel> picture;
    picture.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(lines));
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            // u and v run from 0 up to just under 1, so each wave spans the same phase range
            // whatever the picture size.
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / lines;
            const auto wave = [](double phase) {
                // 127.5 + 127.5 * sin stays within 0..255 and is truncated, so a phase with sin 0
                // gives 127.
                return static_cast<std::uint32_t>(127.5 + 127.5 * std::sin(phase));
            };
            const std::uint32_t texture = static_cast<std::uint32_t>((x * 7 + y * 13) % 11);
            // texture adds 0..10, so red can reach 265 before the clamp brings it back to 255.
            const std::uint32_t red = std::min(255u, wave(6.0 * u + 2.0 * v) + texture);
            const std::uint32_t green = wave(4.0 * v - 3.0 * u + 1.0);
            const std::uint32_t blue = wave(9.0 * u * v + 2.5);
            picture.push_back(makeRgbPixel(red, green, blue));
        }
    }
    return picture;
}

struct Job {
    ConversionSettings settings;
    std::int32_t width = 256;
    std::int32_t lines = 212;
    std::vector<RgbPixel> picture;
    PaletteColours colours;
    std::vector<HalfToneTile> tiles;
};

/// The settings that cost most: diffusion, a dither pattern, a full automatic 16-colour palette
/// chosen from the picture, and the tile list where tiles are on.
Job makeJob(std::uint32_t screenMode, bool interlace, bool meshTile) {
    Job job;
    job.settings.screenMode = screenMode;
    job.settings.interlace = interlace ? 1 : 0;
    job.settings.meshTile = meshTile ? 1 : 0;
    job.settings.errorDiffusion = 1;
    job.settings.ditherPattern = 1;
    // screenMode 1 has 512 dots per line and the others 256; interlace doubles the lines from 212
    // to 424.
    job.width = screenMode == 1 ? 512 : 256;
    job.lines = interlace ? 424 : 212;
    job.picture = photoLikePicture(job.width, job.lines);
    testing::SilentFeedback silent;
    determinePalette(job.colours, job.settings, job.picture, job.width, job.lines, silent);
    // Tiles are built only for settings with palette registers; otherwise tiles stays empty and
    // the "tiles" counter reads 0.
    if (meshTile && job.settings.hasPaletteRegisters()) {
        HalfToneTileList list{};
        const int count = buildHalfToneTiles(job.settings.palette, job.settings.paletteEntryMode,
                                             job.settings.skipColorZero == 0, list);
        // Only the first count entries of the fixed-size list are filled, and only those are
        // copied.
        job.tiles.assign(list.begin(), list.begin() + count);
    }
    return job;
}

void encodeFullScreen(benchmark::State& state, std::uint32_t screenMode, bool interlace,
                      bool meshTile) {
    const Job job = makeJob(screenMode, interlace, meshTile);
    // The output buffer holds one byte per picture dot.
    std::vector<std::uint8_t> output(job.picture.size(), 0);
    // The span covers only the count colours that determinePalette chose, not the whole colours
    // array.
    const std::span<const RgbPixel> colours(job.colours.colours.data(),
                                            static_cast<std::size_t>(job.colours.count));
    for (auto _ : state) {
        const bool done = encodePaletteMode(job.picture, job.width, job.lines, output, job.settings,
                                            keepGoing, colours, job.tiles);
        // Marking both the result and the output buffer as used keeps the compiler from dropping
        // the encode call.
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["tiles"] = static_cast<double>(job.tiles.size());
    // Items are dots, so the reported rate reads as dots per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(job.picture.size()));
}

BENCHMARK_CAPTURE(encodeFullScreen, screen5, 0u, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeFullScreen, screen5_tiles, 0u, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeFullScreen, screen5_interlaced_tiles, 0u, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeFullScreen, screen7_tiles, 1u, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeFullScreen, screen8, 2u, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeFullScreen, screen8_half_levels, 2u, false, true)
    ->Unit(benchmark::kMillisecond);

void determinePaletteOnPhoto(benchmark::State& state) {
    const std::vector<RgbPixel> picture = photoLikePicture(256, 212);
    const ConversionSettings start; // sixteen automatic entries
    testing::SilentFeedback silent;
    ConversionSettings settings = start;
    // The Arg values 0 and 1 run the same picture under each colorSelectMode.
    settings.colorSelectMode = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        // palette is reset from start on every iteration, so each run begins from the same
        // automatic entries whatever the previous run left in settings.
        settings.palette = start.palette;
        PaletteColours colours;
        benchmark::DoNotOptimize(determinePalette(colours, settings, picture, 256, 212, silent));
        benchmark::DoNotOptimize(colours);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(picture.size()));
}
BENCHMARK(determinePaletteOnPhoto)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("colorSelectMode")
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvelo
