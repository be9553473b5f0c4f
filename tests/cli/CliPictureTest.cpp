#include "cli/CliTestSupport.h"
#include "cli/JobPlanning.h"
#include "cli/PictureShaping.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/resource.h>
#include <sys/wait.h>

namespace tarvelo {
namespace {

using testing::CliRun;
using testing::CliTest;
using testing::runCli;

/// A picture whose every dot differs from its neighbours, so a cut in the wrong place shows.
Picture numberedPicture(std::int32_t width, std::int32_t height) {
    Picture picture{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            picture.pixels.push_back(
                makeRgbPixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 7));
        }
    }
    return picture;
}

TEST(PictureShaping, CropThenFitToTheTelevisionShape) {
    struct Case {
        std::int32_t width, height;
        PictureShaping shaping;
        std::int32_t wantWidth, wantHeight;
        RgbPixel topLeft; ///< the dot that lands at (0, 0)
    };
    const RgbPixel fill = makeRgbPixel(1, 2, 3);
    const Case cases[] = {
        // 512 : 371 is kept; wider pictures lose their sides, taller ones top and bottom.
        {600, 300, {PictureFit::Cover, 0, {}}, 414, 300, makeRgbPixel(93, 0, 7)},
        {300, 600, {PictureFit::Cover, 0, {}}, 300, 217, makeRgbPixel(0, 191, 7)},
        {512, 371, {PictureFit::Cover, 0, {}}, 512, 371, makeRgbPixel(0, 0, 7)},
        {600, 300, {PictureFit::Contain, fill, {}}, 600, 435, fill},
        {300, 600, {PictureFit::Contain, fill, {}}, 828, 600, fill},
        {100,
         80,
         {PictureFit::Stretch, 0, CropRectangle{10, 20, 30, 40}},
         30,
         40,
         makeRgbPixel(10, 20, 7)},
        {100,
         80,
         {PictureFit::Stretch, 0, CropRectangle{0, 0, 100, 80}},
         100,
         80,
         makeRgbPixel(0, 0, 7)},
        // The crop comes first, then the fit of what is left.
        {100,
         80,
         {PictureFit::Cover, 0, CropRectangle{50, 0, 50, 80}},
         50,
         36,
         makeRgbPixel(50, 22, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " fit " << static_cast<int>(c.shaping.fit));
        Picture picture = numberedPicture(c.width, c.height);
        ASSERT_EQ(shapePicture(picture, c.shaping), std::nullopt);
        EXPECT_EQ(picture.width, c.wantWidth);
        EXPECT_EQ(picture.height, c.wantHeight);
        ASSERT_EQ(picture.pixels.size(),
                  static_cast<std::size_t>(c.wantWidth) * static_cast<std::size_t>(c.wantHeight));
        EXPECT_EQ(picture.pixels.front(), c.topLeft);
    }
    // Contain puts the picture in the middle: the first dot of a 300 x 600 picture lands at
    // x = (828 - 300) / 2.
    Picture tall = numberedPicture(300, 600);
    ASSERT_EQ(shapePicture(tall, {PictureFit::Contain, fill, {}}), std::nullopt);
    EXPECT_EQ(tall.pixels[263], fill);
    EXPECT_EQ(tall.pixels[264], makeRgbPixel(0, 0, 7));
}

TEST(PictureShaping, CropOutsideThePictureIsRefused) {
    Picture picture = numberedPicture(100, 80);
    const auto refused =
        shapePicture(picture, {PictureFit::Stretch, 0, CropRectangle{90, 0, 11, 10}});
    EXPECT_EQ(refused, "the crop 90,0,11,10 reaches outside the 100x80 picture");
    EXPECT_EQ(picture.width, 100);
}

// --fit and --crop give the same files as the same cut made by hand before converting.
TEST_F(CliTest, FitAndCropEqualAPictureCutBeforehand) {
    auto save = [this](const std::string& name, const Picture& picture) {
        testing::writeFile(folder.file(name),
                           testing::makeBmp24(picture.width, picture.height, picture.pixels));
    };
    const Picture photo = numberedPicture(240, 120);
    save("photo.bmp", photo);
    struct Case {
        std::string options;
        PictureShaping shaping;
    };
    const Case cases[] = {
        {"--fit cover", {PictureFit::Cover, 0, {}}},
        {"--fit contain --fill-colour 102030", {PictureFit::Contain, 0x302010, {}}},
        {"--crop 7,9,100,50", {PictureFit::Stretch, 0, CropRectangle{7, 9, 100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Picture cut = photo;
        ASSERT_EQ(shapePicture(cut, c.shaping), std::nullopt);
        save("cut.bmp", cut);
        const CliRun byHand = runCli(folder.path(), "--resize --mode 12 cut.bmp");
        const CliRun shaped =
            runCli(folder.path(), "--resize --mode 12 " + c.options + " photo.bmp");
        ASSERT_EQ(byHand.status, 0) << byHand.output;
        ASSERT_EQ(shaped.status, 0) << shaped.output;
        EXPECT_EQ(testing::readFile(folder.file("photo.SCC")),
                  testing::readFile(folder.file("cut.SCC")));
    }
    const CliRun outside = runCli(folder.path(), "--crop 200,0,50,10 photo.bmp");
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.err.find("tarvelo-cli: photo.bmp: the crop 200,0,50,10 reaches outside the "
                               "240x120 picture"),
              std::string::npos)
        << outside.err;
    EXPECT_EQ(runCli(folder.path(), "--fit cover photo.bmp").status, 2); // no scaling to fit with
}

TEST(MemoryBudget, JobsWaitUntilTheirPictureFitsAndAreServedInOrder) {
    MemoryBudget budget(100);
    const std::uint64_t first = budget.acquire(60);
    auto second = std::async(std::launch::async, [&] { return budget.acquire(60); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    budget.release(first);
    const std::uint64_t held = second.get();
    // A picture larger than the whole budget takes all of it, once it is alone.
    auto huge = std::async(std::launch::async, [&] { return budget.acquire(1000); });
    EXPECT_EQ(huge.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    budget.release(held);
    EXPECT_EQ(huge.get(), 100u);
}

// A phone camera's 8160 x 6120 JPEG converts, and the process stays within a stated peak.
TEST_F(CliTest, PhoneCameraJpegConvertsWithinItsMemory) {
    {
        QImage photo(8160, 6120, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                line[x] = qRgb(x * 255 / 8160, y * 255 / 6120, (x ^ y) & 255);
            }
        }
        ASSERT_TRUE(photo.save(QString::fromStdString(folder.file("photo.jpg")), "JPEG", 85));
    }
    const pid_t pid = testing::startCli(folder.path(), "--resize --mode 12 photo.jpg");
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testing::readFile(folder.file("photo.SCC")).size(), 7u + 54272u);
#if !defined(__SANITIZE_ADDRESS__)
    // 49.9 million dots held by Qt (4 bytes each) beside the 24-bit block (3): 350 MB, with
    // the program itself a little more. The sanitizers' own memory does not count here.
    EXPECT_LT(usage.ru_maxrss, 420 * 1024) << "peak " << usage.ru_maxrss / 1024 << " MB";
#endif
}

} // namespace
} // namespace tarvelo
