#include "pipeline/FileMapping.h"

#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

namespace tarvelo {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizerOn = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizerOn = true;
#else
constexpr bool AddressSanitizerOn = false;
#endif
#else
constexpr bool AddressSanitizerOn = false;
#endif

// The guard mends only faults inside its own mappings: a bus error anywhere else still ends the
// process as it would have without the guard: by the signal itself, or, where the address
// sanitizer catches bus errors, by its report and abort.
TEST(FileMappingDeathTest, OtherBusErrorsStillEndTheProcess) {
    testing::TemporaryFolder folder;
    const std::string path = folder.file("other.bin");
    testing::writeFile(path, std::vector<std::uint8_t>(3 * 4096, 1));
    EXPECT_EXIT(
        {
            const int descriptor = ::open(path.c_str(), O_RDONLY);
            const std::unique_ptr<FileMapping> guarded = FileMapping::map(descriptor, 3 * 4096);
            void* const plain = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, descriptor, 0);
            std::filesystem::resize_file(path, 10);
            // The guarded mapping's lost bytes read as zeros; the plain one's fault as before.
            std::fprintf(stderr, "guarded byte %d\n", guarded->bytes()[8192]);
            const int plainByte = static_cast<const volatile std::uint8_t*>(plain)[8192];
            std::exit(plainByte);
        },
        ::testing::KilledBySignal(AddressSanitizerOn ? SIGABRT : SIGBUS),
        AddressSanitizerOn ? "guarded byte 0(.|\n)*AddressSanitizer: BUS" : "guarded byte 0");
}

} // namespace
} // namespace tarvelo
