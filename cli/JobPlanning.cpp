#include "cli/JobPlanning.h"

#include "cli/QtModule.h"
#include "engine/ByteOrder.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarvelo {

namespace {

// What a conversion needs besides the picture: the screen-sized buffers, the preview, the
// decoder's and Qt's own working memory.
constexpr std::uint64_t ConversionOverhead = 64ull << 20;
// At its peak a picture is held by Qt (4 bytes a dot) beside its 24-bit DIB block (3), then
// as decoded dots (4) beside the block: 8 bytes a dot covers both with a little to spare.
constexpr std::uint64_t BytesPerDot = 8;
// Cutting or framing decodes the block and makes a new one: 4 bytes a dot more.
constexpr std::uint64_t ShapingBytesPerDot = 4;

/// Width and height from a BMP file's header (a bottom-up or top-down height alike); nothing for
/// other files.
std::optional<std::pair<std::uint64_t, std::uint64_t>> bmpSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<std::uint8_t, 26> header{};
    file.read(reinterpret_cast<char*>(header.data()), header.size());
    if (!file || header[0] != 'B' || header[1] != 'M') {
        return std::nullopt;
    }
    const std::int32_t height = readLe32Signed(header, 22);
    return std::pair{static_cast<std::uint64_t>(readLe32(header, 18)),
                     static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height)};
}

/// Width and height as the picture's header gives them: BMP files read here, others through Qt
/// (only when the run has loaded it for them anyway).
std::optional<std::pair<std::uint64_t, std::uint64_t>> pictureSize(const std::string& path) {
    if (const auto size = bmpSize(path)) {
        return size;
    }
    // A file that is not there fails without Qt; it is not loaded for it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    if (const auto size = pictureSizeWithQt(path)) {
        return std::pair{static_cast<std::uint64_t>(std::max(size->first, 0)),
                         static_cast<std::uint64_t>(std::max(size->second, 0))};
    }
    return std::nullopt;
}

} // namespace

int defaultJobCount() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::uint64_t availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit) {
        if (name == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    return 0;
}

std::uint64_t conversionMemoryFor(const std::string& path, bool shaped) {
    const std::uint64_t perDot = BytesPerDot + (shaped ? ShapingBytesPerDot : 0);
    if (const auto size = pictureSize(path)) {
        // Pictures over 2^28 dots are refused before their dots are allocated.
        const std::uint64_t dots = std::min(size->first * size->second, std::uint64_t{1} << 28);
        return ConversionOverhead + dots * perDot;
    }
    // A header that cannot be read: the file's own length, as an uncompressed picture would need.
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    return ConversionOverhead + (error ? 0 : static_cast<std::uint64_t>(length) * perDot / 3);
}

std::uint64_t MemoryBudget::acquire(std::uint64_t bytes) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    // A picture larger than the whole budget is converted alone.
    const std::uint64_t held = std::min(bytes, m_total);
    m_changed.wait(lock, [&] { return ticket == m_serving && m_held + held <= m_total; });
    m_held += held;
    ++m_serving;
    m_changed.notify_all();
    return held;
}

void MemoryBudget::release(std::uint64_t held) {
    {
        std::lock_guard lock(m_mutex);
        m_held -= held;
    }
    m_changed.notify_all();
}

} // namespace tarvelo
