#pragma once

#include "engine/RgbPixel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// tarvelo-cli reaches Qt only through a module loaded on first need (reading a picture that is
// not a BMP file, writing a PNG preview), so that converting BMP files starts without mapping
// Qt's libraries. The module is looked for beside the program, in the installed library folder
// and in the build tree.

namespace tarvelo {

/// The module's functions, by the C names it exports.
extern "C" {
using QtStartFunction = void (*)();
using QtStopFunction = void (*)();
using QtReadPictureFunction = bool (*)(const char* path, std::vector<std::uint8_t>* dib);
using QtPictureSizeFunction = bool (*)(const char* path, int* width, int* height);
using QtSavePngFunction = bool (*)(const std::vector<RgbPixel>* pixels, int width, int height,
                                   const char* path);
}

/// Loads the module (once) and starts Qt's application object. Call it from the main thread
/// before any other thread may need Qt. False, with `error` saying why, when the module cannot
/// be loaded; later calls give the same answer.
bool startQtModule(std::string& error);

/// Ends Qt's application object if the module was started.
void stopQtModule();

/// Reads any picture Qt's image readers know as a packed 24-bit DIB block (see
/// `readPictureAsDib`). Nothing when the file cannot be read or the module cannot be loaded.
std::optional<std::vector<std::uint8_t>> readPictureWithQt(const std::string& path);

/// Width and height from the picture file's header (see `pictureDimensions`). Nothing when Qt
/// cannot tell or the module cannot be loaded.
std::optional<std::pair<int, int>> pictureSizeWithQt(const std::string& path);

/// Saves width x height pixels as a PNG file (see `savePng`). False on failure, also when the
/// module cannot be loaded.
bool savePngWithQt(const std::vector<RgbPixel>& pixels, int width, int height,
                   const std::string& path);

} // namespace tarvelo
