/*
 * Finds the Qt module on disk, opens it with dlopen and resolves its five exported functions the
 * first time any entry point needs them. std::call_once makes that happen once even when threads
 * race. The result, success or an error text, is kept in a file-level LoadedModule. The read, size
 * and save wrappers forward to the module and report failure when it did not load. startQtModule
 * only hands on that stored result.
 */
#include "cli/QtModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace tarvelo {

namespace {

struct LoadedModule {
    bool loaded = false;
    std::string error;
    QtStopFunction stop = nullptr;
    QtReadPictureFunction readPicture = nullptr;
    QtPictureSizeFunction pictureSize = nullptr;
    QtSavePngFunction savePng = nullptr;
};

/// Where the module may be: beside the program (the build tree), in the installed library
/// folder relative to the program, and where the build put it.
std::vector<std::filesystem::path> moduleCandidates() {
    std::error_code error;
    // /proc/self/exe names the running program on Linux. If it cannot be read, only the build
    // location remains to try.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::filesystem::path> candidates;
    if (!error) {
        candidates.push_back(program.parent_path() / TARVELO_QT_MODULE_NAME);
        candidates.push_back(program.parent_path() / TARVELO_QT_MODULE_INSTALLED);
    }
    candidates.emplace_back(TARVELO_QT_MODULE_BUILT);
    return candidates;
}

template <typename Function> Function symbol(void* handle, const char* name) {
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

LoadedModule loadModule() {
    LoadedModule module;
    void* handle = nullptr;
    // The first candidate that is a regular file is the one used. If dlopen fails on it, the
    // search ends with dlerror's text instead of trying the next candidate.
    for (const std::filesystem::path& candidate : moduleCandidates()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                module.error = ::dlerror();
                return module;
            }
            break;
        }
    }
    if (handle == nullptr) {
        module.error = std::string("cannot find ") + TARVELO_QT_MODULE_NAME;
        return module;
    }
    const auto start = symbol<QtStartFunction>(handle, "tarveloQtStart");
    module.stop = symbol<QtStopFunction>(handle, "tarveloQtStop");
    module.readPicture = symbol<QtReadPictureFunction>(handle, "tarveloQtReadPicture");
    module.pictureSize = symbol<QtPictureSizeFunction>(handle, "tarveloQtPictureSize");
    module.savePng = symbol<QtSavePngFunction>(handle, "tarveloQtSavePng");
    // All five functions must resolve. If any is missing, the module counts as not loaded, and
    // every wrapper then fails.
    if (start == nullptr || module.stop == nullptr || module.readPicture == nullptr ||
        module.pictureSize == nullptr || module.savePng == nullptr) {
        module.error = std::string(TARVELO_QT_MODULE_NAME) + " lacks its functions";
        return module;
    }
    // The module stays loaded until the program ends: Qt cannot be unloaded cleanly.
    start();
    module.loaded = true;
    return module;
}

std::once_flag loadOnce;
LoadedModule module;

const LoadedModule& loadedModule() {
    // Later calls, from any thread, wait for the first to finish and then return the same stored
    // result.
    std::call_once(loadOnce, [] { module = loadModule(); });
    return module;
}

} // namespace

bool startQtModule(std::string& error) {
    const LoadedModule& loaded = loadedModule();
    error = loaded.error;
    return loaded.loaded;
}

void stopQtModule() {
    // `module` is read directly, without loading. Before any load it is still default, with loaded
    // false, so nothing is stopped.
    if (module.loaded) {
        module.stop();
    }
}

std::optional<std::vector<std::uint8_t>> readPictureWithQt(const std::string& path) {
    const LoadedModule& loaded = loadedModule();
    std::vector<std::uint8_t> dib;
    // The short-circuit keeps the module's function from being called through a null pointer when
    // loading failed.
    if (!loaded.loaded || !loaded.readPicture(path.c_str(), &dib)) {
        return std::nullopt;
    }
    return dib;
}

std::optional<std::pair<int, int>> pictureSizeWithQt(const std::string& path) {
    const LoadedModule& loaded = loadedModule();
    int width = 0;
    int height = 0;
    if (!loaded.loaded || !loaded.pictureSize(path.c_str(), &width, &height)) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

bool savePngWithQt(const std::vector<RgbPixel>& pixels, int width, int height,
                   const std::string& path) {
    const LoadedModule& loaded = loadedModule();
    // Failing to load and failing to save both return false, so the caller cannot tell them apart.
    return loaded.loaded && loaded.savePng(&pixels, width, height, path.c_str());
}

} // namespace tarvelo
