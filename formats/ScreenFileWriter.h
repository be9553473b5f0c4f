#pragma once

#include "engine/ConversionSettings.h"
#include "engine/UserFeedback.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

/// Which file of a result an automatic name is made for.
enum class ScreenFileVariant : int {
    Single = 0,      ///< .SC? / .SR?
    SecondOfPair = 1, ///< odd lines, .S?0
    FirstOfPair = 2,  ///< even lines, .S?1
};

/// The source path with the extension of its file name replaced by the screen file's four
/// characters (appended when the file name has none; a "." in a folder name, '/' or '\\', is
/// not an extension, nor are the leading dots of a hidden file's name). An unknown
/// `screenMode` gives the letter 'X'.
std::string makeAutoFileName(const std::string& sourcePath, std::uint32_t screenMode,
                             ScreenFileVariant variant, bool paletteJoined);

/// `path` with the extension of its file name (not of a folder) replaced by `extension`, or
/// with `extension` appended when the file name has none.
std::string replaceFileExtension(const std::string& path, std::string_view extension);

/// How a call of `writeScreenFiles` ended.
enum class ScreenFilesOutcome {
    Written,   ///< every screen file was written, and every palette file whose prompt was answered
    Cancelled, ///< the user cancelled a screen file's save prompt; no further file was written
    Failed,    ///< a screen or palette file could not be created or written; the user was told
};

/// What `writeScreenFiles` did: how it ended and the files it completed, in the order written
/// (screen and palette files; those completed before a cancel or a failure included).
struct ScreenFilesResult {
    ScreenFilesOutcome outcome = ScreenFilesOutcome::Written;
    std::vector<std::string> writtenFiles;
};

/// Saves an encoded result (`lines` lines of `bytesPerLine` bytes back to back in `data`) as a
/// BSAVE file, or as an even-line and an odd-line file with `interlace`, named automatically
/// from `sourcePath` or through the save prompt (always the prompt when `sourcePath` is empty),
/// with the palette joined or offered as a separate file for SCREEN5/7.
///
/// A cancelled screen-file prompt, or an automatic name the feedback does not approve, stops the
/// writer silently. A screen file that cannot be created shows "ファイルを作成できません。" and
/// the file name on the next line; a failed write shows "書き込みに失敗しました。"; both stop
/// the writer (caption "Error", owned by `owner`).
/// A cancelled or failed palette file skips only that file. Every file appears complete or not
/// at all; an earlier file of the same name survives any failure. Data shorter than the sizes
/// claim writes nothing and is reported as a failed write.
ScreenFilesResult writeScreenFiles(MessageOwner owner, const std::string& sourcePath,
                                   std::span<const std::uint8_t> data, std::int32_t bytesPerLine,
                                   std::int32_t lines, const ConversionSettings& settings,
                                   UserFeedback& feedback);

/// The same, adding each completed file to `result.writtenFiles` as it goes and setting
/// `result.outcome` on return, so that a caller that catches an exception leaving the writer
/// part-way (memory running out) still knows which files exist.
void writeScreenFiles(MessageOwner owner, const std::string& sourcePath,
                      std::span<const std::uint8_t> data, std::int32_t bytesPerLine,
                      std::int32_t lines, const ConversionSettings& settings,
                      UserFeedback& feedback, ScreenFilesResult& result);

} // namespace tarvelo
