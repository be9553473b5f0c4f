#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace tarvelo {

/// Pictures converted at once when -j is not given: one per core.
int defaultJobCount();

/// Bytes of memory the machine has free for new work now (the kernel's MemAvailable), or
/// nothing known (0).
std::uint64_t availableMemory();

/// Memory one conversion of the picture file is expected to need at its peak, from the size
/// its header gives: the decoded picture held by Qt and as a DIB block, then as dots beside the
/// block, plus room for the rest of the conversion. `shaped`: the picture is also cut or
/// framed, which holds it once more.
std::uint64_t conversionMemoryFor(const std::string& path, bool shaped);

/// Memory shared by the jobs of a run, so that several large pictures are not converted side
/// by side when the machine cannot hold them all: a job waits until its picture fits beside
/// the others, and a picture larger than the whole budget waits until it is alone. Jobs are
/// served in the order they ask. Thread-safe.
class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t bytes) : m_total(bytes) {}

    /// Waits for, then holds, `bytes`. Returns what is held (to give to `release`).
    std::uint64_t acquire(std::uint64_t bytes);
    void release(std::uint64_t held);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_total;
    std::uint64_t m_held = 0;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
};

} // namespace tarvelo
