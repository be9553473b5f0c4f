/*
 * Keeps a run's outputs off the files it reads, off one another, and off existing files of a
 * different kind. Each path is reduced to a key, and an existing file also gets its device and
 * inode. claim compares a new output first with the inputs added so far, then with earlier claims
 * in a map keyed the same way, and last asks mayReplace, which looks at the size and at most the
 * first 32 bytes. The three member functions take one mutex, so claims from several threads are
 * decided one at a time. releaseClaims frees an owner's paths for other conversions.
 */
#include "cli/OutputGuard.h"

#include "engine/AtomicFile.h"
#include "engine/ConversionSettings.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace tarvelo {

namespace {

/// One spelling for every way of naming a file: absolute, dots resolved, links of the
/// existing part followed.
std::string keyOf(const std::string& path) {
    std::error_code error;
    // weakly_canonical follows links in the part of the path that exists, so "a/../b" and "./b"
    // reduce to one key.
    std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    if (error) {
        // When canonical resolution fails, the key comes from text alone and links are not
        // followed. Two names of one existing file are then still matched by identityOf.
        full = std::filesystem::absolute(path, error).lexically_normal();
    }
    return full.string();
}

/// Device and inode of an existing file: two names of one file (a hard link) meet here.
std::optional<std::pair<std::uint64_t, std::uint64_t>> identityOf(const std::string& path) {
    struct stat status {};
    // A missing file has no identity, so claim compares it by key only. stat follows links, so a
    // symbolic link to an input yields the input's device and inode.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
}

std::string_view kindName(OutputKind kind) {
    switch (kind) {
    case OutputKind::ScreenFile:
        return "a BSAVE screen file";
    case OutputKind::GraphSaurusPalette:
        return "a 256-byte palette file";
    case OutputKind::CsvPalette:
        return "a CSV palette file";
    case OutputKind::PngPreview:
        return "a PNG file";
    case OutputKind::SettingsRecord:
        return "a 288-byte settings file";
    }
    return "";
}

bool startsWith(const std::vector<std::uint8_t>& bytes, std::string_view prefix) {
    // The size test comes first so that std::equal never reads past the end of a file shorter than
    // the prefix.
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

} // namespace

bool mayReplace(const std::string& path, OutputKind kind) {
    std::error_code error;
    // symlink_status sees a dangling link as existing. The status call below then finds no regular
    // file behind it, so a dangling link is kept rather than written through.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::exists(status)) {
        return true;
    }
    // status follows links, so a link to a regular file is judged by the file it points to.
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error))) {
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::vector<std::uint8_t> head;
    // A file shorter than 32 bytes gives a shorter head. startsWith and the size test below allow
    // for that.
    if (error || !readFileBytes(path, head, 32)) {
        return false;
    }
    switch (kind) {
    case OutputKind::ScreenFile:
        // The size test runs first, so head[0] is read only from a file that is not empty.
        return size >= 7 && head[0] == 0xFE;
    case OutputKind::GraphSaurusPalette:
        // Any 256-byte file passes, whatever its bytes.
        return size == 256;
    case OutputKind::CsvPalette:
        return startsWith(head, ";MSX PALETTE DATA");
    case OutputKind::PngPreview:
        return startsWith(head, "\x89PNG\r\n\x1a\n");
    case OutputKind::SettingsRecord:
        // A tiny BMP can be 288 bytes long too.
        return size == SettingsRecordSize && !startsWith(head, "BM");
    }
    return false;
}

void OutputGuard::addInput(const std::string& path, const std::string& role) {
    std::lock_guard lock(m_mutex);
    // The identity is taken now, so a file created at this path after this call is matched by key
    // only.
    m_inputs.push_back({keyOf(path), path, role, identityOf(path)});
}

std::optional<std::string> OutputGuard::claim(const std::string& path, OutputKind kind,
                                              std::size_t owner, const std::string& ownerName) {
    std::lock_guard lock(m_mutex);
    const std::string key = keyOf(path);
    const auto identity = identityOf(path);
    for (const Input& input : m_inputs) {
        // Either a matching key or a matching device and inode refuses the output. That catches
        // hard links and symbolic links to an input as well as plain other spellings.
        if (input.key == key || (identity && input.identity == identity)) {
            return path + " would be written over " + input.role + " " + input.path +
                   ", which this run reads";
        }
    }
    const auto claimed = m_claims.find(key);
    // A claim by the same owner passes this test, so repeating a path within one conversion is
    // allowed.
    if (claimed != m_claims.end() && claimed->second.owner != owner) {
        return path + " is already an output of " + claimed->second.ownerName;
    }
    // The file's kind is checked only after the other refusals, so a clash with an input or with
    // another conversion is the reason reported.
    if (!mayReplace(path, kind)) {
        return path + " exists and is not " + std::string(kindName(kind)) + "; it is kept";
    }
    // insert_or_assign lets a repeated claim by the same owner stand instead of failing as a
    // duplicate key.
    m_claims.insert_or_assign(key, Claim{owner, ownerName});
    return std::nullopt;
}

void OutputGuard::releaseClaims(std::size_t owner) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_claims, [owner](const auto& entry) { return entry.second.owner == owner; });
}

} // namespace tarvelo
