/*
 * folderOf and fileNameOf split a path after its last separator, which may be a slash or a
 * backslash. The folder keeps that separator, and a path without one is entirely file name.
 */
#include "engine/PathNames.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarvelo {
namespace {

TEST(PathNames, BothSeparatorsEndAFolderName) {
    struct Case {
        std::string_view path;
        std::string_view folder;
        std::string_view fileName;
    };
    // A dot in a folder name does not end the folder; an empty path gives two empty parts.
    const Case cases[] = {
        {"/home/u/cat.bmp", "/home/u/", "cat.bmp"},
        {"C:\\pics\\cat.bmp", "C:\\pics\\", "cat.bmp"},
        {"C:\\A.B/pics\\cat", "C:\\A.B/pics\\", "cat"},
        {"a/b\\c/d.bmp", "a/b\\c/", "d.bmp"},
        {"cat.bmp", "", "cat.bmp"},
        {"/pics/", "/pics/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderOf(c.path), c.folder);
        EXPECT_EQ(fileNameOf(c.path), c.fileName);
    }
}

} // namespace
} // namespace tarvelo
