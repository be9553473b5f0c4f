#include "cli/BatchConverter.h"

#include "cli/PictureLoading.h"
#include "cli/QtModule.h"
#include "engine/PreviewRenderer.h"
#include "engine/QualityMetrics.h"
#include "engine/ScreenGeometry.h"
#include "pipeline/ConversionPipeline.h"
#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace tarvelo {

namespace {

struct Job {
    const std::vector<std::string>& pictures;
    const ConversionSettings& settings;
    const BatchOptions& options;
    ConsolePrinter& printer;
    std::atomic<std::size_t> next{0};
    std::atomic<int> finished{0};
    std::vector<char> failed;
    std::vector<ConversionSettings> resultSettings;
    /// Threads one picture's scaling may use: both cores when a single picture is converted.
    int resampleThreads = 1;
    /// With --quality: each picture's scores, when it was converted.
    std::vector<std::optional<QualityScores>> quality;
};

void saveAndDropPreview(PreviewStore& previews, int slot, const std::string& picture,
                        const BatchOptions& options, ConsoleFeedback& feedback) {
    const PreviewSlot& kept = previews.slot(slot);
    const std::string target = options.previewPathIsFolder
                                   ? previewFileFor(*options.previewPath, picture)
                                   : *options.previewPath;
    if (!savePngWithQt(kept.resultPixels, PreviewWidth, PreviewHeight, target)) {
        feedback.showMessage(target + " に書き込めません。", "Error", MessageOwner::None,
                             MessageIcon::Warning);
    }
    previews.freePreview(slot);
}

using Milliseconds = std::chrono::duration<double, std::milli>;

/// One line of stage times: where a picture's time went.
std::string timingsLine(const std::string& picture, std::chrono::nanoseconds read,
                        const StageTimes& times) {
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
        std::snprintf(text, sizeof text, " %s %.2f ms,", name, Milliseconds(time).count());
        line += text;
        total += time;
    }
    char text[32];
    std::snprintf(text, sizeof text, " total %.2f ms", Milliseconds(total).count());
    return line + text;
}

void convertOne(Job& job, std::size_t index, SourcePictureStore& sources, PreviewStore& previews) {
    const std::string& picture = job.pictures[index];
    ConsoleFeedback feedback(job.printer);
    feedback.setPicture(picture);
    ConversionSettings work = job.settings;
    // Nothing here shows a kept result, so one is made only when -p saves it or the quality is
    // measured on it (its source view and its result hold the picture scaled to the screen and
    // what the files hold).
    const bool wantPreview = job.options.previewPath.has_value();
    if (wantPreview || job.options.quality) {
        work.outputTarget |= OutputToPreview;
    } else {
        work.outputTarget &= ~OutputToPreview;
    }
    StageTimes times;
    const auto readStart = std::chrono::steady_clock::now();
    const int source = loadPictureIntoStore(picture, sources, feedback);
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
        const int total = static_cast<int>(job.pictures.size());
        services.progress = [&job, &picture, total](std::int32_t percent) {
            job.printer.showProgress("[" + std::to_string(job.finished.load() + 1) + "/" +
                                     std::to_string(total) + "] " + picture + " " +
                                     std::to_string(percent) + "%");
            return true;
        };
        const ConversionResult result = convertPicture(work, source, services);
        if (result.storedPreview() && job.options.quality) {
            const PreviewSlot& kept = previews.slot(result.previewSlot);
            job.quality[index] = measureQuality(screenDotsOf(kept.sourcePixels, kept.settings),
                                                screenDotsOf(kept.resultPixels, kept.settings),
                                                screenGeometryFor(kept.settings).dotsPerLine,
                                                screenGeometryFor(kept.settings).lines);
        }
        if (!result.storedPreview()) {
            sources.releaseSource(source);
        } else if (wantPreview) {
            const auto saveStart = std::chrono::steady_clock::now();
            saveAndDropPreview(previews, result.previewSlot, picture, job.options, feedback);
            times.preview += std::chrono::steady_clock::now() - saveStart;
        } else {
            previews.freePreview(result.previewSlot);
        }
    }
    if (job.options.timings) {
        job.printer.printLine(timingsLine(picture, read, times));
    }
    work.outputTarget = job.settings.outputTarget;
    job.resultSettings[index] = work;
    job.failed[index] = feedback.problems() > 0 ? 1 : 0;
    ++job.finished;
}

void worker(Job& job) {
    SourcePictureStore sources;
    acceptOtherPictureFormats(sources);
    PreviewStore previews(sources);
    for (std::size_t index = job.next++; index < job.pictures.size(); index = job.next++) {
        convertOne(job, index, sources, previews);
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
    if (measured > 1) {
        sum.meanDeltaE2000 /= measured;
        sum.ssim /= measured;
        job.printer.printResult(
            scoresLine("mean of " + std::to_string(measured) + " pictures", sum));
    }
}

} // namespace

std::string previewFileFor(const std::string& folder, const std::string& picture) {
    return (std::filesystem::path(folder) / std::filesystem::path(picture).stem()).string() +
           ".png";
}

BatchResult convertPictures(const std::vector<std::string>& pictures,
                            const ConversionSettings& settings, const BatchOptions& options,
                            ConsolePrinter& printer) {
    Job job{pictures, settings, options, printer, {}, {}, {}, {}, 1, {}};
    job.failed.assign(pictures.size(), 0);
    job.resultSettings.assign(pictures.size(), settings);
    job.quality.assign(pictures.size(), std::nullopt);
    job.resampleThreads = pictures.size() == 1 && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    const std::size_t jobs =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), pictures.size());
    if (jobs <= 1) {
        worker(job);
    } else {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < jobs; ++i) {
            threads.emplace_back([&job] { worker(job); });
        }
    }
    printer.clearProgress();
    if (options.quality) {
        printQuality(job);
    }
    BatchResult result;
    for (char failed : job.failed) {
        result.failedPictures += failed;
    }
    result.finalSettings = pictures.empty() ? settings : job.resultSettings.back();
    return result;
}

} // namespace tarvelo
