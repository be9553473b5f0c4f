/*
 * Bridges engine pictures and Qt: pictures that are not BMP files are read through QImageReader
 * and packed as 24-bit DIB blocks, DIB blocks are decoded into QImage for display, and rendered
 * pixels are encoded as PNG. Reading goes through `readPictureAsDib`, which hands Qt's decoded
 * image to `dibFromImage`. The one shared state is Qt's process-wide allocation limit, which is
 * raised once, on the first read.
 */
#include "qtimage/QtPictureIo.h"

#include "engine/AtomicFile.h"
#include "engine/DibDecoder.h"
#include "engine/DibEncoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <mutex>

namespace tarvelo {

namespace {

// Qt refuses pictures over 128 MB of decoded dots unless told otherwise; a phone camera's
// 8160 x 6120 photo needs 200 MB. The DIB decoder takes up to 2^28 dots, which Qt holds in
// 4 bytes each: 1 GiB.
constexpr int AllocationLimitMegabytes = 1024;

} // namespace

std::optional<std::vector<std::uint8_t>> readPictureAsDib(const std::string& path) {
    // The allocation limit is a static QImageReader setting, so it is set only once even when
    // several threads read pictures at the same time.
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(AllocationLimitMegabytes); });
    QImageReader reader(QString::fromStdString(path));
    // Applies the orientation stored in the file's metadata, so a photo taken sideways comes out
    // upright before it is packed.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return dibFromImage(std::move(image));
}

QImage imageFromDib(std::span<const std::uint8_t> block, std::optional<std::uint32_t> rowsOffset) {
    const std::optional<DibLines> lines = DibLines::open(block, rowsOffset);
    // A block with no dots gives a null image, as a refused block does.
    if (!lines || lines->width() == 0 || lines->height() == 0) {
        return {};
    }
    QImage image(lines->width(), lines->height(), QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    // One decoded line is reused for every row, so memory beyond the image stays one line wide.
    std::vector<RgbPixel> line(static_cast<std::size_t>(lines->width()));
    for (std::int32_t y = 0; y < lines->height(); ++y) {
        lines->decodeLine(y, line);
        // Format_RGB32 holds one 32-bit QRgb per dot, so the scan line can be written as an array
        // of them; qRgb sets every dot fully opaque.
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (const RgbPixel pixel : line) {
            *to++ = qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel));
        }
    }
    return image;
}

std::vector<std::uint8_t> dibFromImage(QImage image) {
    if (image.isNull()) {
        return {};
    }
    // In place where Qt can (same depth), so a large photo is not held twice. Alpha is
    // dropped: a 24-bit picture keeps the colour stored under each dot.
    image.convertTo(QImage::Format_RGB32);
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    const std::size_t stride = dib24Stride(width);
    // For example, 3 x 2 dots take 9 bytes per row, padded to a stride of 12, so the block is 40 +
    // 12 * 2 = 64 bytes. Padding bytes stay zero from the vector's initialisation.
    std::vector<std::uint8_t> dib(DibInfoHeaderSize + stride * static_cast<std::size_t>(height));
    const auto header = dib24Header(width, height);
    std::copy(header.begin(), header.end(), dib.begin());
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* row =
            dib.data() + DibInfoHeaderSize + static_cast<std::size_t>(height - 1 - y) * stride;
        // Each dot is stored as blue, green, red, the byte order of a 24-bit DIB.
        for (std::int32_t x = 0; x < width; ++x) {
            *row++ = static_cast<std::uint8_t>(qBlue(line[x]));
            *row++ = static_cast<std::uint8_t>(qGreen(line[x]));
            *row++ = static_cast<std::uint8_t>(qRed(line[x]));
        }
    }
    return dib;
}

std::vector<std::string> readablePictureSuffixes() {
    std::vector<std::string> suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        suffixes.push_back(format.toLower().toStdString());
    }
    return suffixes;
}

// QImageReader::size reads only what the format's header tells, so no pixels are decoded; an
// invalid size means Qt cannot tell.
std::optional<std::pair<int, int>> pictureDimensions(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (!size.isValid()) {
        return std::nullopt;
    }
    return std::pair{size.width(), size.height()};
}

bool savePng(const std::vector<RgbPixel>& pixels, int width, int height, const std::string& path) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const RgbPixel pixel =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
            line[3 * x] = static_cast<uchar>(redOf(pixel));
            line[3 * x + 1] = static_cast<uchar>(greenOf(pixel));
            line[3 * x + 2] = static_cast<uchar>(blueOf(pixel));
        }
    }
    // The PNG is encoded in memory first, so an encoding failure returns false before the target
    // file is touched.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return false;
    }
    AtomicFile file(path);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(encoded.constData());
    // Each step runs only when the one before it succeeded; a failure at any step gives false.
    return file.create() &&
           file.write(std::span(bytes, static_cast<std::size_t>(encoded.size()))) && file.commit();
}

} // namespace tarvelo
