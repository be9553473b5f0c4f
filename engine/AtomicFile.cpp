#include "engine/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tarvelo {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string temporaryNameFor(const std::string& target) {
    const std::string suffix =
        ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter.fetch_add(1));
    // Same folder as the target so that the final rename never crosses file systems. A file
    // name near the 255-byte limit cannot grow by the suffix: a short name stands in.
    const std::size_t slash = target.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (target.size() - nameStart + suffix.size() <= NAME_MAX) {
        return target + suffix;
    }
    return target.substr(0, nameStart) + ".tarvelo" + suffix;
}

/// Writes every byte, however many calls the system needs; false on an error.
bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace

FileFaults& fileFaults() {
    static FileFaults faults;
    return faults;
}

AtomicFile::AtomicFile(std::string targetPath) : m_targetPath(std::move(targetPath)) {}

AtomicFile::~AtomicFile() {
    abandon();
}

bool AtomicFile::create() {
    abandon();
    if (fileFaults().failCreate || m_targetPath.empty()) {
        return false;
    }
    // A folder of that name cannot be replaced by a file, nor can a name longer than the file
    // system allows be made; refuse before making a temporary.
    std::error_code error;
    if (std::filesystem::is_directory(m_targetPath, error) ||
        std::filesystem::path(m_targetPath).filename().native().size() > NAME_MAX) {
        return false;
    }
    m_temporaryPath = temporaryNameFor(m_targetPath);
    m_descriptor = ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_descriptor < 0) {
        m_temporaryPath.clear();
        return false;
    }
    m_bytes.clear();
    m_failed = false;
    m_bytesWritten = 0;
    return true;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (m_descriptor < 0 || m_failed) {
        return false;
    }
    const std::int64_t limit = fileFaults().failWriteAfterBytes;
    if (limit >= 0 && m_bytesWritten + bytes.size() > static_cast<std::uint64_t>(limit)) {
        m_failed = true;
        return false;
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    m_bytesWritten += bytes.size();
    return true;
}

bool AtomicFile::commit() {
    if (m_descriptor < 0 || m_failed) {
        abandon();
        return false;
    }
    // One write of the whole file (the system may take it in parts), then one flush to the disk.
    bool written = writeAll(m_descriptor, m_bytes) && ::fsync(m_descriptor) == 0;
    written = ::close(m_descriptor) == 0 && written;
    m_descriptor = -1;
    m_bytes = {};
    if (!written || fileFaults().failCommit ||
        std::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        std::remove(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

void AtomicFile::abandon() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_bytes = {};
    if (!m_temporaryPath.empty()) {
        std::remove(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit) {
    out.clear();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::uint8_t buffer[65536];
    bool ok = true;
    while (out.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - out.size());
        const std::size_t got = std::fread(buffer, 1, wanted, file);
        out.insert(out.end(), buffer, buffer + got);
        if (got < wanted) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

} // namespace tarvelo
