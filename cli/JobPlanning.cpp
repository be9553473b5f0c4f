#include "cli/JobPlanning.h"

#include "qtimage/QtPictureIo.h"

#include <algorithm>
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
    if (const auto size = pictureDimensions(path)) {
        return ConversionOverhead + static_cast<std::uint64_t>(size->first) *
                                        static_cast<std::uint64_t>(size->second) * perDot;
    }
    // A header Qt cannot read: the file's own length, as an uncompressed picture would need.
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
