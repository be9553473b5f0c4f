#include "resources/Resources.h"

#include "engine/DibDecoder.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>

namespace tarvelo {
namespace {

QImage load(const char* path) {
    return QImage(QString::fromLatin1(path));
}

// The desktop program refers to the pictures by these exact paths.
TEST(Resources, EveryPictureLoadsWithItsSize) {
    struct Case {
        const char* path;
        int size;
        bool sixteenColours; // as the window icons of the original drawings are
    };
    const Case cases[] = {
        {":/resources/icon101-16.png", 16, true},    {":/resources/icon101-32.png", 32, true},
        {":/resources/icon101-48.png", 48, false},   {":/resources/icon101-64.png", 64, false},
        {":/resources/icon101-128.png", 128, false}, {":/resources/icon101-256.png", 256, false},
        {":/resources/icon113-16.png", 16, true},    {":/resources/icon113-32.png", 32, true},
        {":/resources/cursor108.png", 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QImage image = load(c.path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        EXPECT_TRUE(image.hasAlphaChannel()); // icons and pointer are cut out, not boxes
        if (c.sixteenColours) {
            EXPECT_EQ(image.format(), QImage::Format_Indexed8);
            EXPECT_LE(image.colorCount(), 16);
        }
    }

    QStringList icons;
    for (const Case& c : cases) {
        icons.append(QString::fromLatin1(c.path));
    }
    EXPECT_EQ(programIconPaths() + scriptIconPaths() +
                  QStringList{QString::fromLatin1(EyedropperCursorPath)},
              icons);
}

TEST(Resources, EyedropperIsBlackAndWhiteWithItsTipAtTheHotSpot) {
    const QImage cursor = load(EyedropperCursorPath).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(cursor.size(), QSize(32, 32));
    EXPECT_EQ(EyedropperHotSpot, QPoint(0, 31));
    std::set<QRgb> colours;
    for (int y = 0; y < cursor.height(); ++y) {
        for (int x = 0; x < cursor.width(); ++x) {
            const QRgb dot = cursor.pixel(x, y);
            if (qAlpha(dot) != 0) {
                colours.insert(dot);
            }
        }
    }
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    // The tip is drawn at the hot spot itself, so the user sees which dot is picked.
    EXPECT_EQ(cursor.pixel(EyedropperHotSpot), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(cursor.pixel(31, 31)), 0);
}

std::uint32_t le(const QByteArray& bytes, int offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return value;
}

TEST(Resources, TitlePictureIsAn8BitBmpThatTheProgramsOwnDecoderReads) {
    QFile file(QString::fromLatin1(TitlePicturePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(le(bytes, 2, 4), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(le(bytes, 14, 4), 40u);  // info header
    EXPECT_EQ(le(bytes, 18, 4), 256u); // width
    EXPECT_EQ(le(bytes, 22, 4), 212u); // height, positive: bottom line first
    EXPECT_EQ(le(bytes, 28, 2), 8u);   // bits per dot
    EXPECT_EQ(le(bytes, 30, 4), 0u);   // not compressed

    const QImage image = load(TitlePicturePath);
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.size(), QSize(256, 212));

    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::span<const std::uint8_t> dib(data + 14, static_cast<std::size_t>(bytes.size() - 14));
    const auto decoded = decodeDib(dib, le(bytes, 10, 4) - 14);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width, 256);
    ASSERT_EQ(decoded->height, 212);
    for (int y = 0; y < 212; ++y) {
        for (int x = 0; x < 256; ++x) {
            const RgbPixel dot = decoded->pixels[static_cast<std::size_t>(y * 256 + x)];
            const QRgb expected = image.pixel(x, y);
            ASSERT_EQ(qRgb(redOf(dot), greenOf(dot), blueOf(dot)), expected)
                << "dot (" << x << ", " << y << ")";
        }
    }

    // The main display doubles the picture and writes the settings read-out over
    // (20, 240)-(494, 404) with its cells filled in (0, 0, 120); the picture is that blue where
    // the read-out's lines are, so the text does not stand in boxes.
    for (int y = 121; y < 202; ++y) {
        for (int x = 10; x < 200; ++x) {
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 120)) << "dot (" << x << ", " << y << ")";
        }
    }
}

} // namespace
} // namespace tarvelo
