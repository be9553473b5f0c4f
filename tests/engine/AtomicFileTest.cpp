#include "engine/AtomicFile.h"

#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <climits>

namespace tarvelo {
namespace {

// A name as long as the file system allows is written like any other: the temporary file
// beside it must not need a longer name than the target.
TEST(AtomicFile, NamesUpToTheLimitAreWrittenAndNoTemporaryStays) {
    testing::TemporaryFolder folder;
    for (const std::size_t length :
         {std::size_t{5}, std::size_t{NAME_MAX} - 8, std::size_t{NAME_MAX}}) {
        SCOPED_TRACE(length);
        const std::string target = folder.file(std::string(length, 'n'));
        AtomicFile file(target);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.write(std::vector<std::uint8_t>{1, 2, 3}));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(testing::readFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
    }
    EXPECT_EQ(folder.fileNames().size(), 3u);
    // One byte more cannot be created at all, and says so before anything is written.
    AtomicFile tooLong(folder.file(std::string(NAME_MAX + 1, 'n')));
    EXPECT_FALSE(tooLong.create());
    EXPECT_EQ(folder.fileNames().size(), 3u);
}

} // namespace
} // namespace tarvelo
