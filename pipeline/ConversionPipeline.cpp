#include "pipeline/ConversionPipeline.h"

#include "engine/DibDecoder.h"
#include "engine/HalfToneTiles.h"
#include "engine/PaletteDetermination.h"
#include "engine/PaletteModeEncoder.h"
#include "engine/PerceptualDither.h"
#include "engine/PerceptualPalette.h"
#include "engine/PerceptualYjk.h"
#include "engine/PathNames.h"
#include "engine/Resampler.h"
#include "engine/ScreenGeometry.h"
#include "engine/YjkEncoder.h"
#include "formats/ScreenFileWriter.h"
#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tarvelo {

namespace {

constexpr const char* CannotKeepPreviewMessage = "これ以上プレビューを記憶できません。";
constexpr const char* UnsupportedMessage = "読み込めません。非対応の形式です。";
constexpr const char* TooSmallMessage = "画像が小さすぎます。";
constexpr const char* OutOfMemoryMessage = "メモリ不足です。";

/// Gives a reserved preview slot back unless the conversion stored its result in it.
class ReservedSlot {
public:
    ReservedSlot(PreviewStore& previews, int index) : m_previews(previews), m_index(index) {}
    ~ReservedSlot() {
        if (m_index >= 0) {
            m_previews.abandonPreviewSlot(m_index);
        }
    }
    ReservedSlot(const ReservedSlot&) = delete;
    ReservedSlot& operator=(const ReservedSlot&) = delete;
    int index() const { return m_index; }
    int keep() { return std::exchange(m_index, -1); }

private:
    PreviewStore& m_previews;
    int m_index;
};

/// Adds the time from its making to the end of its scope to one stage of the conversion's
/// stage times; does nothing when nobody asked for them.
class StageClock {
public:
    using Stage = std::chrono::nanoseconds StageTimes::*;
    StageClock(StageTimes* times, Stage stage)
        : m_times(times), m_stage(stage),
          m_start(times != nullptr ? Clock::now() : Clock::time_point{}) {}
    ~StageClock() {
        if (m_times != nullptr) {
            m_times->*m_stage += Clock::now() - m_start;
        }
    }
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    StageTimes* m_times;
    Stage m_stage;
    Clock::time_point m_start;
};

/// Takes the zero colour from the source picture at (`zeroX`, `zeroY`), counted from its
/// top-left corner and clamped into it. An empty picture has no colour to give: the setting
/// is left as it was.
void pickZeroColour(ConversionSettings& settings, const DibLines& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) {
        return;
    }
    const std::int32_t x = std::clamp(settings.zeroX, 0, picture.width() - 1);
    const std::int32_t y = std::clamp(settings.zeroY, 0, picture.height() - 1);
    std::vector<RgbPixel> line(static_cast<std::size_t>(picture.width()));
    picture.decodeLine(y, line);
    settings.zeroColor = line[static_cast<std::size_t>(x)];
}

/// The source picture's lines as they are decoded, with the time spent decoding them added up
/// (from whichever thread asks).
class TimedLines : public SourceLines {
public:
    explicit TimedLines(const DibLines& lines) : m_lines(lines) {}
    const RgbPixel* line(std::int32_t y, RgbPixel* scratch) const override {
        const auto start = std::chrono::steady_clock::now();
        const RgbPixel* decoded = m_lines.line(y, scratch);
        m_nanoseconds += (std::chrono::steady_clock::now() - start).count();
        return decoded;
    }
    std::chrono::nanoseconds total() const { return std::chrono::nanoseconds(m_nanoseconds); }

private:
    const DibLines& m_lines;
    mutable std::atomic<std::int64_t> m_nanoseconds{0};
};

/// Decodes the picture line by line as the resampler takes the lines. With stage times asked
/// for, the decoding's share is counted apart from the resampling. False when the progress
/// callback asked to stop.
bool resampleForScreen(const DibLines& picture, std::vector<RgbPixel>& resampled,
                       ScreenGeometry geometry, const ConversionSettings& settings,
                       const ConversionServices& services, const ProgressCallback& progress) {
    const ResampleMethod method = settings.resize != 0 ? ResampleMethod::Scale
                                  : (settings.interlace != 0 && settings.screenMode != 1)
                                      ? ResampleMethod::HalfWidth
                                      : ResampleMethod::Crop;
    const auto run = [&](const SourceLines& lines) {
        return resample(method, lines, picture.width(), picture.height(), resampled,
                        geometry.dotsPerLine, geometry.lines, progress, settings.colorPrecision,
                        services.resampleThreads);
    };
    if (services.stageTimes == nullptr) {
        return run(picture);
    }
    const TimedLines timed(picture);
    const auto start = std::chrono::steady_clock::now();
    const bool done = run(timed);
    const std::chrono::nanoseconds elapsed = std::chrono::steady_clock::now() - start;
    services.stageTimes->decode += timed.total();
    services.stageTimes->resample += elapsed - std::min(elapsed, timed.total());
    return done;
}

/// False when the callback asked to stop or the encoder could not get its working memory.
bool encodeForScreen(const std::vector<RgbPixel>& resampled, ScreenGeometry geometry,
                     std::vector<std::uint8_t>& result, const ConversionSettings& settings,
                     const ProgressCallback& progress, const PaletteColours& palette,
                     const HalfToneTileList& tiles, int tileCount) {
    const auto colours = std::span(palette.colours).first(static_cast<std::size_t>(palette.count));
    if (settings.encoder == EncoderPerceptual) {
        if (settings.screenMode <= 2) {
            return encodePerceptualPaletteMode(resampled, geometry.dotsPerLine, geometry.lines,
                                               result, settings, progress, colours);
        }
        return encodePerceptualYjk(resampled, geometry.dotsPerLine, geometry.lines, result,
                                   settings, progress);
    }
    if (settings.screenMode <= 2) {
        return encodePaletteMode(resampled, geometry.dotsPerLine, geometry.lines, result,
                                 settings, progress, colours,
                                 std::span(tiles).first(static_cast<std::size_t>(tileCount)));
    }
    return encodeYjk(resampled, geometry.dotsPerLine, geometry.lines, result, settings, progress);
}

void showOutOfMemory(UserFeedback& feedback) {
    feedback.showMessage(OutOfMemoryMessage, "Error", MessageOwner::None);
}

/// The message for memory that could not be obtained, shown after unwinding has given back
/// what the conversion held. Should even the message find no memory, the result still says
/// the conversion failed.
void reportOutOfMemory(UserFeedback& feedback, ConversionResult& result) {
    result.status = ConversionStatus::Failed;
    try {
        showOutOfMemory(feedback);
    } catch (const std::bad_alloc&) {
    }
}

/// One call of `convertPicture`: its settings, services and the result it builds. Everything
/// it obtains lives in locals and `ReservedSlot`, so leaving by an exception releases it too.
class Conversion {
public:
    Conversion(ConversionSettings& settings, int sourceIndex, ConversionServices& services,
               ConversionResult& result)
        : m_settings(settings), m_sourceIndex(sourceIndex), m_services(services), m_result(result),
          m_geometry(screenGeometryFor(settings)) {}
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    void run();

private:
    /// The source picture, checked and ready to be decoded line by line, after the size check,
    /// with the zero colour picked up.
    std::optional<DibLines> decodeSource();
    /// Decodes and resamples into `resampled`; the decoded picture is released on return.
    bool resampleSource(std::vector<RgbPixel>& resampled);
    /// Palette, tiles and encoding into `encoded`; false when the conversion ends there.
    bool encode(const std::vector<RgbPixel>& resampled, std::vector<std::uint8_t>& encoded,
                std::int32_t& bytesPerLine);
    void deliver(std::vector<std::uint8_t> encoded, std::int32_t bytesPerLine,
                 ReservedSlot& reserved);

    /// Passes the caller's answer on and remembers a stop, so that an encoder's false can be
    /// told apart from its other failures.
    bool keepGoing(std::int32_t percent) {
        if (!m_stopRequested && m_services.progress && !m_services.progress(percent)) {
            m_stopRequested = true;
        }
        return !m_stopRequested;
    }

    ConversionSettings& m_settings;
    int m_sourceIndex;
    ConversionServices& m_services;
    ConversionResult& m_result;
    ScreenGeometry m_geometry;
    bool m_stopRequested = false;
    ProgressCallback m_progress = [this](std::int32_t percent) { return keepGoing(percent); };
};

void Conversion::run() {
    int reservedIndex = -1;
    if ((m_settings.outputTarget & OutputToPreview) != 0) {
        reservedIndex = m_services.previews.findFreePreviewSlot();
        if (!m_services.previews.createPreviewBitmaps(reservedIndex)) {
            m_services.feedback.showMessage(CannotKeepPreviewMessage, "Warning",
                                            MessageOwner::MainWindow);
            return;
        }
    }
    ReservedSlot reserved(m_services.previews, reservedIndex);
    std::vector<RgbPixel> resampled;
    if (!resampleSource(resampled)) {
        return;
    }
    if (reservedIndex >= 0) {
        const StageClock clock(m_services.stageTimes, &StageTimes::preview);
        m_services.previews.drawSourceView(reservedIndex, resampled, m_geometry.dotsPerLine,
                                           m_geometry.lines);
    }
    std::vector<std::uint8_t> encoded;
    std::int32_t bytesPerLine = 0;
    if (!encode(resampled, encoded, bytesPerLine)) {
        return;
    }
    std::vector<RgbPixel>().swap(resampled);
    deliver(std::move(encoded), bytesPerLine, reserved);
}

std::optional<DibLines> Conversion::decodeSource() {
    std::optional<DibLines> decoded;
    if (m_services.sources.isOccupied(m_sourceIndex)) {
        const StageClock clock(m_services.stageTimes, &StageTimes::decode);
        const SourcePictureSlot& source = m_services.sources.slot(m_sourceIndex);
        decoded = DibLines::open(source.dibBlock, source.rowsOffset);
    }
    if (!decoded) {
        m_services.feedback.showMessage(UnsupportedMessage, "Error", MessageOwner::MainWindow);
        return std::nullopt;
    }
    if (m_settings.resize != 0 && (decoded->width() < 8 || decoded->height() < 8)) {
        m_services.feedback.showMessage(TooSmallMessage, "Error", MessageOwner::None);
        return std::nullopt;
    }
    if (m_settings.zeroMode == 2) {
        pickZeroColour(m_settings, *decoded);
    }
    return decoded;
}

bool Conversion::resampleSource(std::vector<RgbPixel>& resampled) {
    const std::optional<DibLines> decoded = decodeSource();
    if (!decoded) {
        return false;
    }
    // Zero-filled, so dots the resampler does not reach stay black.
    resampled.assign(static_cast<std::size_t>(m_geometry.dotsPerLine) *
                         static_cast<std::size_t>(m_geometry.lines),
                     0);
    if (!resampleForScreen(*decoded, resampled, m_geometry, m_settings, m_services,
                           m_progress)) {
        m_result.status = ConversionStatus::Stopped;
        return false;
    }
    return true;
}

bool Conversion::encode(const std::vector<RgbPixel>& resampled, std::vector<std::uint8_t>& encoded,
                        std::int32_t& bytesPerLine) {
    PaletteColours palette;
    HalfToneTileList tiles{};
    int tileCount = 0;
    {
        const StageClock clock(m_services.stageTimes, &StageTimes::palette);
        // The perceptual encoders choose their palette themselves and mix without tiles.
        const bool perceptual = m_settings.encoder == EncoderPerceptual;
        const bool paletteFixed =
            perceptual ? determinePerceptualPalette(palette, m_settings, resampled,
                                                    m_geometry.dotsPerLine, m_geometry.lines,
                                                    m_services.feedback)
                       : determinePalette(palette, m_settings, resampled, m_geometry.dotsPerLine,
                                          m_geometry.lines, m_services.feedback);
        if (!paletteFixed) {
            return false;
        }
        if (m_settings.meshTile != 0 && m_settings.hasPaletteRegisters() && !perceptual) {
            tileCount = buildHalfToneTiles(m_settings.palette, m_settings.paletteEntryMode,
                                           m_settings.skipColorZero == 0, tiles);
        }
    }
    encoded.assign(resampled.size(), 0);
    bool encodedAll = false;
    {
        const StageClock clock(m_services.stageTimes, &StageTimes::encode);
        encodedAll = encodeForScreen(resampled, m_geometry, encoded, m_settings, m_progress,
                                     palette, tiles, tileCount);
    }
    if (!encodedAll) {
        if (m_stopRequested) {
            m_result.status = ConversionStatus::Stopped;
        } else {
            // Inside a conversion the sizes always agree, so only working memory is missing.
            showOutOfMemory(m_services.feedback);
        }
        return false;
    }
    // SCREEN5 and SCREEN7 pack two dots in a byte.
    bytesPerLine = palette.count == 16 ? m_geometry.dotsPerLine / 2 : m_geometry.dotsPerLine;
    return true;
}

void Conversion::deliver(std::vector<std::uint8_t> encoded, std::int32_t bytesPerLine,
                         ReservedSlot& reserved) {
    m_result.status = ConversionStatus::Converted;
    if ((m_settings.outputTarget & OutputToFiles) != 0) {
        const std::size_t bytes =
            static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(m_geometry.lines);
        // Failed until the writer returns: memory running out part-way leaves it so, with the
        // files completed before listed.
        ScreenFilesResult& files = m_result.files.emplace();
        files.outcome = ScreenFilesOutcome::Failed;
        const StageClock clock(m_services.stageTimes, &StageTimes::write);
        writeScreenFiles(MessageOwner::MainWindow,
                         outputNamePath(m_services.sources.slot(m_sourceIndex).path,
                                        m_services.outputFolder),
                         std::span(encoded).first(bytes), bytesPerLine, m_geometry.lines,
                         m_settings, m_services.feedback, files);
    }
    if (reserved.index() < 0) {
        return;
    }
    // The slot is kept only once the result is in it; until then a failure gives it back.
    {
        const StageClock clock(m_services.stageTimes, &StageTimes::preview);
        m_services.previews.storeResult(reserved.index(), std::move(encoded), m_settings,
                                        m_sourceIndex);
    }
    m_result.previewSlot = reserved.keep();
    if (m_services.redrawMainDisplay) {
        m_services.redrawMainDisplay();
    }
}

} // namespace

std::string outputNamePath(const std::string& sourcePath,
                           const std::optional<std::string>& outputFolder) {
    if (!outputFolder || sourcePath.empty()) {
        return sourcePath;
    }
    return *outputFolder + "/" + std::string(fileNameOf(sourcePath));
}

ConversionResult convertPicture(ConversionSettings& settings, int sourceIndex,
                                ConversionServices& services) {
    ConversionResult result;
    // Allocation failures are caught here, once, whichever stage ran out: unwinding has
    // released what the conversion held and given a reserved preview slot back.
    try {
        Conversion(settings, sourceIndex, services, result).run();
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(services.feedback, result);
    } catch (const std::length_error&) {
        // A vector asked for more elements than it can ever hold: memory short all the same.
        reportOutOfMemory(services.feedback, result);
    }
    return result;
}

} // namespace tarvelo
