// The part of tarvelo-cli that needs Qt, built as a module the program loads only when a picture
// is not a BMP file or a PNG preview is written: converting BMP files then never maps Qt's
// libraries. The functions keep C names so that the program finds them with dlsym.

#include "cli/QtModule.h"
#include "qtimage/QtPictureIo.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Qt's picture readers find their format plugins through the application object.
std::unique_ptr<QCoreApplication> application;

} // namespace

extern "C" {

void tarveloQtStart() {
    if (!application && QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tarvelo-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
}

void tarveloQtStop() {
    application.reset();
}

bool tarveloQtReadPicture(const char* path, std::vector<std::uint8_t>* dib) {
    std::optional<std::vector<std::uint8_t>> read = tarvelo::readPictureAsDib(path);
    if (!read) {
        return false;
    }
    *dib = std::move(*read);
    return true;
}

bool tarveloQtSavePng(const std::vector<tarvelo::RgbPixel>* pixels, int width, int height,
                      const char* path) {
    return tarvelo::savePng(*pixels, width, height, path);
}

} // extern "C"
