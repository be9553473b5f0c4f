#include "cli/BatchConverter.h"

#include "cli/PictureLoading.h"
#include "engine/PreviewRenderer.h"
#include "pipeline/ConversionPipeline.h"
#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"
#include "cli/QtModule.h"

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
    // Nothing here shows a kept result, so one is made only when -p saves it.
    const bool wantPreview = job.options.previewPath.has_value();
    if (wantPreview) {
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

} // namespace

std::string previewFileFor(const std::string& folder, const std::string& picture) {
    return (std::filesystem::path(folder) / std::filesystem::path(picture).stem()).string() +
           ".png";
}

BatchResult convertPictures(const std::vector<std::string>& pictures,
                            const ConversionSettings& settings, const BatchOptions& options,
                            ConsolePrinter& printer) {
    Job job{pictures, settings, options, printer, {}, {}, {}, {}};
    job.failed.assign(pictures.size(), 0);
    job.resultSettings.assign(pictures.size(), settings);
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
    BatchResult result;
    for (char failed : job.failed) {
        result.failedPictures += failed;
    }
    result.finalSettings = pictures.empty() ? settings : job.resultSettings.back();
    return result;
}

} // namespace tarvelo
