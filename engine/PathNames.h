#pragma once

#include <cstddef>
#include <string_view>

namespace tarvelo {

// Paths reach the program from the local file system, from scripts written for the MSX tools
// and from settings of other systems, so both '/' and '\\' end a folder name.

/// Where the file name of `path` begins: just after its last '/' or '\\', or 0 when it has
/// neither.
inline std::size_t fileNameStart(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

/// The file name of `path` without its folders ("cat.bmp" of "C:\\pics\\cat.bmp"); empty for a
/// path that ends in a separator.
inline std::string_view fileNameOf(std::string_view path) {
    return path.substr(fileNameStart(path));
}

/// The folders of `path` with the final separator ("C:\\pics\\" of "C:\\pics\\cat.bmp"); empty
/// for a bare file name.
inline std::string_view folderOf(std::string_view path) {
    return path.substr(0, fileNameStart(path));
}

} // namespace tarvelo
