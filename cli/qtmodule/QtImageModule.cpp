// The part of tarvelo-cli that needs Qt, built as a module the program loads only when a picture
// is not a BMP file or a PNG preview is written: converting BMP files then never maps Qt's
// libraries. The functions keep C names so that the program finds them with dlsym.

#include "cli/QtModule.h"
#include "qtimage/QtPictureIo.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdlib>
#include <memory>

namespace {

// Qt's picture readers find their format plugins through the application object.
std::unique_ptr<QCoreApplication> application;

/// Qt's own warnings (a picture plugin's complaint about a damaged file, libpng's about a
/// colour profile) say nothing the program's messages do not; they are kept off the terminal.
void silenceQt(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace

extern "C" {

void tarveloQtStart() {
    qInstallMessageHandler(silenceQt);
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

bool tarveloQtPictureSize(const char* path, int* width, int* height) {
    const std::optional<std::pair<int, int>> size = tarvelo::pictureDimensions(path);
    if (!size) {
        return false;
    }
    *width = size->first;
    *height = size->second;
    return true;
}

bool tarveloQtSavePng(const std::vector<tarvelo::RgbPixel>* pixels, int width, int height,
                      const char* path) {
    return tarvelo::savePng(*pixels, width, height, path);
}

} // extern "C"
