// Draws the program's icons, mouse pointer and title picture into a folder (resources/ of the
// source tree), where they are kept; the normal build only compiles them in.
//
//   make-resources OUTPUT_FOLDER [JAPANESE_FONT_FILE]

#include "Drawings.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// fonts-ipafont-gothic's file; a free Japanese Gothic face that Debian installs for the program.
const char* const DefaultJapaneseFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

void put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, qint64 value) {
    put16(out, static_cast<int>(value & 0xFFFF));
    put16(out, static_cast<int>((value >> 16) & 0xFFFF));
}

// An indexed picture as a BMP file of 8 bits per dot: file header, 40-byte info header, a colour
// table of exactly the colours used, rows bottom line first. Qt's own writer would widen it to
// 24 bits.
QByteArray bmp8(const QImage& image) {
    if (image.format() != QImage::Format_Indexed8 || image.width() % 4 != 0) {
        throw std::runtime_error("the title picture must be indexed and a multiple of 4 wide");
    }
    const qint64 tableBytes = 4 * image.colorCount();
    const qint64 rowsBytes = qint64{image.width()} * image.height();
    const qint64 rowsOffset = 14 + 40 + tableBytes;
    QByteArray out;
    out.append("BM");
    put32(out, rowsOffset + rowsBytes);
    put32(out, 0);
    put32(out, rowsOffset);
    put32(out, 40);
    put32(out, image.width());
    put32(out, image.height());
    put16(out, 1);
    put16(out, 8);
    put32(out, 0); // no compression
    put32(out, rowsBytes);
    put32(out, 2835); // 72 dots per inch
    put32(out, 2835);
    put32(out, image.colorCount());
    put32(out, 0);
    for (const QRgb colour : image.colorTable()) {
        out.append(static_cast<char>(qBlue(colour)));
        out.append(static_cast<char>(qGreen(colour)));
        out.append(static_cast<char>(qRed(colour)));
        out.append('\0');
    }
    for (int y = image.height() - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    }
    return out;
}

void write(const QByteArray& bytes, const QDir& folder, const QString& name) {
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write " + folder.filePath(name).toStdString());
    }
    std::printf("%s\n", qPrintable(folder.filePath(name)));
}

void savePng(const QImage& image, const QDir& folder, const QString& name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("cannot encode " + name.toStdString());
    }
    write(bytes, folder, name);
}

QString loadFont(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        throw std::runtime_error("cannot load the font " + path.toStdString());
    }
    return families.front();
}

void drawAll(const QDir& folder, const QString& japaneseFamily) {
    using namespace tarvelo::resources;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        savePng(drawProgramIcon(size), folder, QStringLiteral("icon101-%1.png").arg(size));
    }
    for (int size : {16, 32}) {
        savePng(drawScriptIcon(size), folder, QStringLiteral("icon113-%1.png").arg(size));
    }
    savePng(drawEyedropperCursor(), folder, QStringLiteral("cursor108.png"));
    write(bmp8(drawTitlePicture(japaneseFamily)), folder, QStringLiteral("title106.bmp"));
}

} // namespace

int main(int argc, char** argv) {
    // Fonts are needed, a screen is not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: make-resources OUTPUT_FOLDER [JAPANESE_FONT_FILE]\n");
        return 2;
    }
    try {
        const QDir folder(arguments[1]);
        if (!folder.exists()) {
            throw std::runtime_error("no folder " + arguments[1].toStdString());
        }
        const QString fontFile =
            arguments.size() > 2 ? arguments[2] : QString::fromLatin1(DefaultJapaneseFont);
        drawAll(folder, loadFont(fontFile));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-resources: %s\n", error.what());
        return 1;
    }
    return 0;
}
