/*
 * Copies, halves or scales a picture into a destination buffer line by line, clearing low bits of
 * each channel as colorPrecision asks. resample chooses crop, half width or resampling::scaleLines
 * by method; the span helpers wrap their span in PictureLines so each path reads through
 * SourceLines::line, passing a scratch line of source width. Progress is asked before each line,
 * and a false answer makes the call return false at once. A request that canWrite or canResample
 * turns down returns true with nothing written.
 */
#include "engine/Resampler.h"

#include "engine/ResamplerDetail.h"

#include <algorithm>
#include <vector>

namespace tarvelo {

using resampling::canResample;
using resampling::keepGoingAt;
using resampling::lineStart;

std::uint32_t precisionMask(std::uint32_t colorPrecision) {
    // 0xFF shifted left by the precision and kept to 8 bits, in each channel. A loaded record is
    // already brought to 0..4; a larger value clears the whole channel instead of shifting by
    // more than the width of the type.
    const std::uint32_t clearedBits = std::min(colorPrecision, 8u);
    // Precision 2 gives 0xFF << 2 = 0x3FC, kept to 0xFC, so the mask is 0xFFFCFCFC; precision 0
    // keeps every bit and 8 or more leaves only the top byte.
    const std::uint32_t channel = (0xFFu << clearedBits) & 0xFFu;
    return 0xFF000000u | channel | (channel << 8) | (channel << 16);
}

namespace {

/// A picture held whole in a span, handed out line by line without copying.
class PictureLines : public SourceLines {
public:
    PictureLines(std::span<const RgbPixel> pixels, std::int32_t width)
        : m_pixels(pixels), m_width(width) {}
    // The scratch line is not needed here: the line is handed out straight from the span.
    const RgbPixel* line(std::int32_t y, RgbPixel*) const override {
        return &m_pixels[lineStart(y, m_width)];
    }

private:
    std::span<const RgbPixel> m_pixels;
    std::int32_t m_width;
};

bool cropLines(const SourceLines& source, std::int32_t sw, std::int32_t sh,
               std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
               const ProgressCallback& progress, std::uint32_t colorPrecision) {
    const std::uint32_t mask = precisionMask(colorPrecision);
    // Only the overlap of the two sizes is copied, from the top left; destination dots and lines
    // beyond the source stay untouched.
    const auto dots = static_cast<std::size_t>(std::min(dw, sw));
    const std::int32_t lines = std::min(sh, dh);
    std::vector<RgbPixel> scratch(static_cast<std::size_t>(sw));
    for (std::int32_t i = 0; i < lines; ++i) {
        // Progress is measured against the destination height even when fewer lines are copied.
        if (!keepGoingAt(progress, i, dh)) {
            return false;
        }
        resampling::copyMasked(source.line(i, scratch.data()), &destination[lineStart(i, dw)], dots,
                               mask);
    }
    return true;
}

// Each channel of the two dots summed and halved, rounding down; channels never carry into
// each other because each is taken out on its own.
RgbPixel averageOfPair(RgbPixel a, RgbPixel b) {
    const auto half = [](int first, int second) {
        // Channels are 0..255, so the division rounds down: 255 and 254 give 254.
        return static_cast<std::uint32_t>((first + second) / 2);
    };
    return makeRgbPixel(half(redOf(a), redOf(b)), half(greenOf(a), greenOf(b)),
                        half(blueOf(a), blueOf(b)));
}

bool halfWidthLines(const SourceLines& source, std::int32_t sw, std::int32_t sh,
                    std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                    const ProgressCallback& progress, std::uint32_t colorPrecision) {
    const std::uint32_t mask = precisionMask(colorPrecision);
    // With an odd width the last source dot of each line has no partner and is left out.
    const auto dots = static_cast<std::size_t>(std::min(dw, sw / 2));
    const std::int32_t lines = std::min(sh, dh);
    std::vector<RgbPixel> scratch(static_cast<std::size_t>(sw));
    for (std::int32_t i = 0; i < lines; ++i) {
        if (!keepGoingAt(progress, i, dh)) {
            return false;
        }
        const RgbPixel* from = source.line(i, scratch.data());
        RgbPixel* to = &destination[lineStart(i, dw)];
        for (std::size_t j = 0; j < dots; ++j) {
            // The mask is applied after averaging, so with precision 2 an average of 254 (0xFE) is
            // stored as 252 (0xFC).
            to[j] = averageOfPair(from[2 * j], from[2 * j + 1]) & mask;
        }
    }
    return true;
}

} // namespace

bool resample(ResampleMethod method, const SourceLines& source, std::int32_t sw, std::int32_t sh,
              std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
              const ProgressCallback& progress, std::uint32_t colorPrecision, int threads) {
    // A request canWrite turns down is not a stop, so true is returned with the destination
    // unchanged.
    if (!resampling::canWrite(destination, sw, sh, dw, dh)) {
        return true;
    }
    switch (method) {
    case ResampleMethod::Crop:
        return cropLines(source, sw, sh, destination, dw, dh, progress, colorPrecision);
    case ResampleMethod::HalfWidth:
        return halfWidthLines(source, sw, sh, destination, dw, dh, progress, colorPrecision);
    case ResampleMethod::Scale:
        return resampling::scaleLines(source, sw, sh, destination, dw, dh, progress, colorPrecision,
                                      threads);
    }
    // Reached only with a method value outside the three named ones; nothing is written.
    return true;
}

namespace {

bool resampleSpan(ResampleMethod method, std::span<const RgbPixel> source, std::int32_t sw,
                  std::int32_t sh, std::span<RgbPixel> destination, std::int32_t dw,
                  std::int32_t dh, const ProgressCallback& progress, std::uint32_t colorPrecision) {
    // The span is checked before PictureLines is built on it; the thread count is left to
    // resample's declared default.
    if (!canResample(source, sw, sh, destination, dw, dh)) {
        return true;
    }
    return resample(method, PictureLines(source, sw), sw, sh, destination, dw, dh, progress,
                    colorPrecision);
}

} // namespace

// Each of the three span entry points differs only in the method it hands to resampleSpan.
bool resampleCrop(std::span<const RgbPixel> source, std::int32_t sw, std::int32_t sh,
                  std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                  const ProgressCallback& progress, std::uint32_t colorPrecision) {
    return resampleSpan(ResampleMethod::Crop, source, sw, sh, destination, dw, dh, progress,
                        colorPrecision);
}

bool resampleHalfWidth(std::span<const RgbPixel> source, std::int32_t sw, std::int32_t sh,
                       std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                       const ProgressCallback& progress, std::uint32_t colorPrecision) {
    return resampleSpan(ResampleMethod::HalfWidth, source, sw, sh, destination, dw, dh, progress,
                        colorPrecision);
}

bool resampleScale(std::span<const RgbPixel> source, std::int32_t sw, std::int32_t sh,
                   std::span<RgbPixel> destination, std::int32_t dw, std::int32_t dh,
                   const ProgressCallback& progress, std::uint32_t colorPrecision) {
    return resampleSpan(ResampleMethod::Scale, source, sw, sh, destination, dw, dh, progress,
                        colorPrecision);
}

} // namespace tarvelo
