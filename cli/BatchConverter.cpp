/*
 * Converts a list of pictures, one after another or on several threads, each thread with its own
 * source and preview stores. convertPictures first claims every planned output of every picture
 * through the OutputGuard, failing any picture with a refused claim. It then starts workers that
 * take picture indexes from the shared atomic counter next, and each picture takes memory from a
 * shared MemoryBudget for its conversion. Outcomes, settings and quality scores go into per-index
 * slots of Job, so no two threads write the same slot. After the threads join, the outcomes are
 * counted and the last picture's settings are returned.
 */
#include "cli/BatchConverter.h"

#include "cli/JobPlanning.h"
#include "cli/OutputPlan.h"
#include "cli/QtModule.h"
#include "cli/StopSignal.h"
#include "engine/PreviewRenderer.h"
#include "engine/QualityMetrics.h"
#include "engine/ScreenGeometry.h"
#include "pipeline/ConversionPipeline.h"
#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

namespace tarvelo {

namespace {

/// A picture stays NotConverted when a stop signal came before it or ended its conversion.
enum class Outcome : char { NotConverted, Converted, Failed };

// One Job is shared by reference by all workers; its vectors are sized to the picture list before
// any worker starts, and only next and finished are changed by several threads.
struct Job {
    const std::vector<std::string>& pictures;
    const ConversionSettings& settings;
    const BatchOptions& options;
    OutputGuard& guard;
    ConsolePrinter& printer;
    // Each post-increment hands a distinct index to one worker, so no picture is converted twice.
    std::atomic<std::size_t> next{0};
    // Counts pictures done, for the progress line only.
    std::atomic<int> finished{0};
    MemoryBudget& memory;
    std::vector<Outcome> outcomes;
    std::vector<ConversionSettings> resultSettings;
    /// Threads one picture's scaling may use: both cores when a single picture is converted.
    int resampleThreads = 1;
    /// With --quality: each picture's scores, when it was converted.
    std::vector<std::optional<QualityScores>> quality;
};

// With no preview path there is no preview file; a folder gives each picture its own file,
// otherwise every picture uses the one path given.
std::optional<std::string> previewFileOf(const BatchOptions& options, const std::string& picture) {
    if (!options.previewPath) {
        return std::nullopt;
    }
    return options.previewPathIsFolder ? previewFileFor(*options.previewPath, picture)
                                       : *options.previewPath;
}

void saveAndDropPreview(PreviewStore& previews, int slot, const std::string& target,
                        ConsoleFeedback& feedback) {
    if (feedback.claimOutput(target, OutputKind::PngPreview) &&
        !savePngWithQt(previews.slot(slot).resultPixels, PreviewWidth, PreviewHeight, target)) {
        feedback.showMessage(target + " に書き込めません。", "Error", MessageOwner::None,
                             MessageIcon::Warning);
    }
    previews.freePreview(slot);
}

using Milliseconds = std::chrono::duration<double, std::milli>;

/// One line of stage times: where a picture's time went.
std::string timingsLine(const std::string& picture, std::chrono::nanoseconds read,
                        const StageTimes& times) {
    // The read time is measured by the caller; the other stages come from the pipeline through
    // StageTimes.
    const std::pair<const char*, std::chrono::nanoseconds> stages[] = {{"read", read},
                                                                       {"decode", times.decode},
                                                                       {"resample", times.resample},
                                                                       {"palette", times.palette},
                                                                       {"encode", times.encode},
                                                                       {"write", times.write},
                                                                       {"preview", times.preview}};
    std::string line = "tarvelo-cli: " + picture + ":";
    std::chrono::nanoseconds total{};
    for (const auto& [name, time] : stages) {
        char text[48];
        // Each stage adds text such as " read 1.50 ms,", and total is the sum of all seven stages.
        std::snprintf(text, sizeof text, " %s %.2f ms,", name, Milliseconds(time).count());
        line += text;
        total += time;
    }
    char text[32];
    std::snprintf(text, sizeof text, " total %.2f ms", Milliseconds(total).count());
    return line + text;
}

/// Converts one picture; false when a stop signal ended the conversion before its result.
bool convertOne(Job& job, std::size_t index, SourcePictureStore& sources, PreviewStore& previews,
                ConsoleFeedback& feedback) {
    const std::string& picture = job.pictures[index];
    // Working on a copy keeps one picture's setting changes from reaching the pictures converted
    // after it.
    ConversionSettings work = job.settings;
    const std::optional<std::string> previewFile = previewFileOf(job.options, picture);
    // Nothing here shows a kept result, so one is made only when -p saves it or the quality is
    // measured on it (its source view and its result hold the picture scaled to the screen and
    // what the files hold).
    if (previewFile || job.options.quality) {
        work.outputTarget |= OutputToPreview;
    } else {
        work.outputTarget &= ~OutputToPreview;
    }
    const int total = static_cast<int>(job.pictures.size());
    job.printer.showProgress(job.finished.load(), total, picture, 0);
    bool finished = true;
    StageTimes times;
    const auto readStart = std::chrono::steady_clock::now();
    // A negative source means the picture could not be loaded; there is then no conversion, but
    // timings and result settings are still recorded.
    const int source = loadPictureIntoStore(picture, sources, feedback, job.options.shaping);
    const std::chrono::nanoseconds read = std::chrono::steady_clock::now() - readStart;
    if (source >= 0) {
        ConversionServices services{sources,
                                    previews,
                                    feedback,
                                    {},
                                    {},
                                    job.options.outputFolder,
                                    job.options.timings ? &times : nullptr,
                                    job.resampleThreads};
        // The callback returns false once a stop is requested, and that is how the conversion
        // learns of the stop.
        services.progress = [&job, &picture, total](std::int32_t percent) {
            job.printer.showProgress(job.finished.load(), total, picture, percent);
            return !stopRequested();
        };
        const ConversionResult result = convertPicture(work, source, services);
        // Only a Stopped status marks the picture as unfinished; a failure still counts as
        // finished.
        finished = result.status != ConversionStatus::Stopped;
        // Quality is measured before the preview slot is freed below, because it reads both pixel
        // sets from that slot.
        if (result.storedPreview() && job.options.quality) {
            const PreviewSlot& kept = previews.slot(result.previewSlot);
            job.quality[index] = measureQuality(screenDotsOf(kept.sourcePixels, kept.settings),
                                                screenDotsOf(kept.resultPixels, kept.settings),
                                                screenGeometryFor(kept.settings).dotsPerLine,
                                                screenGeometryFor(kept.settings).lines);
        }
        // Without a stored preview the source is released here; with one, only the preview slot is
        // freed.
        if (!result.storedPreview()) {
            sources.releaseSource(source);
        } else if (previewFile) {
            const auto saveStart = std::chrono::steady_clock::now();
            saveAndDropPreview(previews, result.previewSlot, *previewFile, feedback);
            times.preview += std::chrono::steady_clock::now() - saveStart;
        } else {
            previews.freePreview(result.previewSlot);
        }
    }
    if (job.options.timings) {
        job.printer.printLine(timingsLine(picture, read, times));
    }
    // The preview flag forced above is undone, so the recorded settings carry the batch's own
    // outputTarget.
    work.outputTarget = job.settings.outputTarget;
    job.resultSettings[index] = work;
    return finished;
}

/// One picture from its memory to its outcome. Running out of memory anywhere fails this
/// picture only.
void runOne(Job& job, std::size_t index, SourcePictureStore& sources, PreviewStore& previews) {
    const std::string& picture = job.pictures[index];
    ConsoleFeedback feedback(job.printer);
    feedback.setSubject(picture);
    feedback.guardOutputs(&job.guard, index);
    // The amount returned by acquire is what release gets back, whether or not the conversion
    // throws.
    const std::uint64_t held =
        job.memory.acquire(conversionMemoryFor(picture, job.options.shaping.changesPictures()));
    bool finished = true;
    try {
        finished = convertOne(job, index, sources, previews, feedback);
    } catch (const std::bad_alloc&) {
        feedback.showMessage("メモリ不足です。", "Error", MessageOwner::None, MessageIcon::Warning);
    }
    job.memory.release(held);
    // A stop takes precedence: a stopped picture is NotConverted even if problems were reported.
    job.outcomes[index] = !finished                 ? Outcome::NotConverted
                          : feedback.problems() > 0 ? Outcome::Failed
                                                    : Outcome::Converted;
    ++job.finished;
}

void worker(Job& job) {
    SourcePictureStore sources;
    acceptOtherPictureFormats(sources);
    // Each picture is converted as soon as it is loaded, so its file is read in place rather
    // than copied into fresh memory.
    sources.setFileHolding(FileHolding::Mapped);
    PreviewStore previews(sources);
    // Each pass takes a fresh index; the loop ends past the last picture or once a stop is
    // requested.
    for (std::size_t index = job.next++; index < job.pictures.size() && !stopRequested();
         index = job.next++) {
        // Pictures already marked Failed by claimAllOutputs are skipped.
        if (job.outcomes[index] == Outcome::NotConverted) {
            runOne(job, index, sources, previews);
        }
    }
}

/// Claims every output of every picture in the order given; a picture with an output that
/// may not be written is refused as a whole before anything is converted.
void claimAllOutputs(Job& job) {
    // Runs before any worker starts, so claims are made in list order on a single thread.
    for (std::size_t index = 0; index < job.pictures.size(); ++index) {
        const std::string& picture = job.pictures[index];
        for (const PlannedOutput& output :
             plannedOutputs(picture, job.settings, job.options.outputFolder,
                            previewFileOf(job.options, picture))) {
            if (const auto refused = job.guard.claim(output.path, output.kind, index, picture)) {
                job.printer.printMessage(picture, *refused + "; this picture is not converted");
                // The claims this picture had already made are given back so they do not hold
                // paths, and the break stops at the first refusal.
                job.guard.releaseClaims(index);
                job.outcomes[index] = Outcome::Failed;
                break;
            }
        }
    }
}

/// "PICTURE: mean CIEDE2000 1.234, SSIM 0.9567" for every picture measured, in picture order,
/// then the means when there were several.
void printQuality(const Job& job) {
    const auto scoresLine = [](const std::string& name, const QualityScores& scores) {
        char text[64];
        std::snprintf(text, sizeof text, ": mean CIEDE2000 %.3f, SSIM %.4f", scores.meanDeltaE2000,
                      scores.ssim);
        return name + text;
    };
    QualityScores sum;
    int measured = 0;
    for (std::size_t index = 0; index < job.pictures.size(); ++index) {
        if (const std::optional<QualityScores>& scores = job.quality[index]) {
            job.printer.printResult(scoresLine(job.pictures[index], *scores));
            sum.meanDeltaE2000 += scores->meanDeltaE2000;
            sum.ssim += scores->ssim;
            ++measured;
        }
    }
    // The mean line is printed only when more than one picture was measured.
    if (measured > 1) {
        sum.meanDeltaE2000 /= measured;
        sum.ssim /= measured;
        job.printer.printResult(
            scoresLine("mean of " + std::to_string(measured) + " pictures", sum));
    }
}

} // namespace

BatchResult convertPictures(const std::vector<std::string>& pictures,
                            const ConversionSettings& settings, const BatchOptions& options,
                            OutputGuard& guard, ConsolePrinter& printer) {
    // A budget of 0 or less means no limit.
    MemoryBudget memory(options.memoryBudget > 0 ? options.memoryBudget : UINT64_MAX);
    Job job{pictures, settings, options, guard, printer, {}, {}, memory, {}, {}, 1, {}};
    job.outcomes.assign(pictures.size(), Outcome::NotConverted);
    job.resultSettings.assign(pictures.size(), settings);
    job.quality.assign(pictures.size(), std::nullopt);
    claimAllOutputs(job);
    // Scaling uses two threads only for a single picture on hardware that reports at least two
    // threads; a report of 0 keeps one.
    job.resampleThreads = pictures.size() == 1 && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    // Clamped to 1..pictures.size(): jobs 8 with 3 pictures gives 3, jobs 0 gives 1, and an empty
    // list gives 0, which runs worker in place and finds nothing.
    const std::size_t jobs =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), pictures.size());
    if (jobs <= 1) {
        worker(job);
    } else {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < jobs; ++i) {
            // The jthreads join when the vector leaves this block, so everything below runs after
            // all workers are done.
            threads.emplace_back([&job] { worker(job); });
        }
    }
    printer.clearProgress();
    if (options.quality) {
        printQuality(job);
    }
    BatchResult result;
    // Each outcome increments exactly one of the three counts.
    for (const Outcome outcome : job.outcomes) {
        (outcome == Outcome::Converted ? result.counts.converted
         : outcome == Outcome::Failed  ? result.counts.failed
                                       : result.counts.notConverted)++;
    }
    // The last picture's slot holds the input settings when that picture was never converted.
    result.finalSettings = pictures.empty() ? settings : job.resultSettings.back();
    return result;
}

// Counts of 3 converted and 1 failed with 12.34 s give "3 converted, 1 failed, 12.3 s" when
// doneWord is "converted"; a nonzero notConverted adds ", N not converted (stopped)" before the
// time.
std::string summaryLine(const BatchCounts& counts, double seconds, std::string_view doneWord) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    std::string line = std::to_string(counts.converted) + " " + std::string(doneWord) + ", " +
                       std::to_string(counts.failed) + " failed";
    if (counts.notConverted > 0) {
        line += ", " + std::to_string(counts.notConverted) + " not converted (stopped)";
    }
    return line + ", " + time;
}

} // namespace tarvelo
