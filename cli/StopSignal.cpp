#include "cli/StopSignal.h"

#include <atomic>
#include <csignal>

namespace tarvelo {

namespace {

// Only a lock-free atomic may be touched from a signal handler.
std::atomic<int> stopSignalNumber{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int number) {
    stopSignalNumber.store(number);
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The handler is reset by its first signal, so the next one ends the process: a person
    // pressing Ctrl+C twice means it.
    action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() {
    return stopSignalNumber.load() != 0;
}

int stopExitStatus() {
    const int number = stopSignalNumber.load();
    return number == 0 ? 0 : 128 + number;
}

} // namespace tarvelo
