#include "pipeline/FileMapping.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace tarvelo {

namespace {

/// The address range of one live mapping, read by the signal handler: atomics, because the
/// handler may run on any thread at any moment and can take no lock. `begin` 0 means free.
struct GuardedRange {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};

// A conversion holds its picture's mapping only while it runs, so a few per thread suffice; a
// host that holds more maps no more and reads its files instead.
constexpr std::size_t GuardSlots = 64;
std::array<GuardedRange, GuardSlots> guardedRanges;
std::uintptr_t pageSize = 4096;
struct sigaction previousBusAction {};
bool guardInstalled = false;
std::once_flag guardOnce;

void* const NoMapping = MAP_FAILED;

/// Puts zero pages in place of the mapped file from the faulting page to the end of its mapping,
/// so that the access that faulted, and every later one, reads zeros. False when the address
/// lies in no mapping of ours.
bool zeroFrom(std::uintptr_t address) {
    for (GuardedRange& range : guardedRanges) {
        const std::uintptr_t begin = range.begin.load();
        const std::uintptr_t end = range.end.load();
        if (begin == 0 || address < begin || address >= end) {
            continue;
        }
        const std::uintptr_t page = address & ~(pageSize - 1);
        // Anonymous private pages read as zeros; mapping them over the file's pages (MAP_FIXED)
        // replaces those in one step, with nothing unmapped in between.
        void* const zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        return zeros != NoMapping;
    }
    return false;
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const bool mended = zeroFrom(reinterpret_cast<std::uintptr_t>(info->si_addr));
    errno = savedErrno;
    if (mended) {
        return;
    }
    // Not one of our mappings: handled as it was before the guard came.
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    const auto previous = previousBusAction.sa_handler;
    if ((previousBusAction.sa_flags & SA_SIGINFO) == 0 && previous != SIG_DFL &&
        previous != SIG_IGN && previous != nullptr) {
        previous(signal);
        return;
    }
    // The default action: with it back in place, the access faults again and ends the process.
    ::sigaction(SIGBUS, &previousBusAction, nullptr);
}

bool installGuard() {
    std::call_once(guardOnce, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        guardInstalled = ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    });
    return guardInstalled;
}

std::optional<std::size_t> claimGuard(std::uintptr_t begin, std::uintptr_t end) {
    for (std::size_t slot = 0; slot < GuardSlots; ++slot) {
        std::uintptr_t expected = 0;
        if (guardedRanges[slot].begin.compare_exchange_strong(expected, begin)) {
            guardedRanges[slot].end.store(end);
            return slot;
        }
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<FileMapping> FileMapping::map(int descriptor, std::uint64_t length) {
    if (length == 0 || length > SIZE_MAX / 2 || !installGuard()) {
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(length);
    // Not populated at once: the pages are mapped as the decoder first touches them, a few
    // dozen at each fault, and when the scaling of a large picture runs on two threads each
    // maps the half it reads, side by side, instead of one thread mapping all of it first.
    void* const address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == NoMapping) {
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t end = begin + ((size + pageSize - 1) & ~(pageSize - 1));
    const std::optional<std::size_t> slot = claimGuard(begin, end);
    if (!slot) {
        ::munmap(address, size);
        return nullptr;
    }
    return std::unique_ptr<FileMapping>(new FileMapping(address, size, *slot));
}

FileMapping::FileMapping(void* address, std::size_t length, std::size_t guardSlot)
    : m_address(address), m_length(length), m_guardSlot(guardSlot),
      m_bytes(static_cast<const std::uint8_t*>(address), length) {}

FileMapping::~FileMapping() {
    // The guard lets go first, so that no fault is mended in memory that is no longer ours.
    guardedRanges[m_guardSlot].end.store(0);
    guardedRanges[m_guardSlot].begin.store(0);
    ::munmap(m_address, m_length);
}

} // namespace tarvelo
