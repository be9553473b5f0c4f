#pragma once

#include "engine/ProgressCallback.h"
#include "engine/RgbPixel.h"

#include <cstdint>
#include <span>

namespace tarvelo {

// The three ways a decoded picture is brought to the screen geometry. Each takes the source
// (sw x sh, top line first), a zero-filled destination of dw x dh, the progress callback (told
// i x 100 / dh before each destination line i) and `colorPrecision` (0..4: low bits cleared in
// every channel of every dot written). Dots a resampler does not reach stay as they were.
// Each returns false when the callback asked to stop, true otherwise.
// The spans hold at least sw x sh and dw x dh dots (a shorter span is a programmer error: it is
// asserted, and never read or written past). A source or destination with a side of 0 or less
// leaves the destination as it was, without callback calls.

/// The `RgbPixel` mask that clears the low `colorPrecision` bits of each channel.
std::uint32_t precisionMask(std::uint32_t colorPrecision);

/// A source picture as the resamplers read it, one line at a time, so that a picture stored in
/// another form (a DIB block) need not be unpacked whole first.
class SourceLines {
public:
    virtual ~SourceLines() = default;
    /// Line `y` (0 = top, below the picture's height) as its width of dots: either a pointer into
    /// the source's own storage or `scratch`, which has room for a line, filled with it. Two
    /// threads may ask at once, each with its own scratch.
    virtual const RgbPixel* line(std::int32_t y, RgbPixel* scratch) const = 0;
};

/// The three resamplers, chosen by the pipeline.
enum class ResampleMethod { Crop, HalfWidth, Scale };

/// Runs one resampler over a source read line by line, as the span functions below do. Lines
/// the method does not need are never asked for. `threads` (1 or 2) lets the scaling share its
/// lines between two threads; the callback is still called from the calling thread only, with
/// the same percentages in the same order, and a stop is honoured by both threads.
bool resample(ResampleMethod method, const SourceLines& source, std::int32_t sw, std::int32_t sh,
              std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
              const ProgressCallback& progress, std::uint32_t colorPrecision, int threads = 1);

/// Copies the top-left part of the source.
bool resampleCrop(std::span<const RgbPixel> source, std::int32_t sw, std::int32_t sh,
                  std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                  const ProgressCallback& progress, std::uint32_t colorPrecision);

/// Averages each pair of source dots into one, lines one to one.
bool resampleHalfWidth(std::span<const RgbPixel> source, std::int32_t sw, std::int32_t sh,
                       std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                       const ProgressCallback& progress, std::uint32_t colorPrecision);

/// Stretches or shrinks the whole picture to the destination with tent-shaped weights.
bool resampleScale(std::span<const RgbPixel> source, std::int32_t sw, std::int32_t sh,
                   std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                   const ProgressCallback& progress, std::uint32_t colorPrecision);

} // namespace tarvelo
