#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace tarvelo {
namespace {

using testing::CliTest;
using testing::startCli;

// Interrupted with SIGINT or SIGTERM, a batch stops: the files it completed stay whole, no
// temporary file is left, the pictures not reached are not converted, and the exit status
// says which signal ended it.
TEST_F(CliTest, InterruptedBatchKeepsCompletedFilesAndLeavesNoTemporaries) {
    constexpr int Pictures = 40;
    writePicture("big.bmp", 1200, 900, makeRgbPixel(30, 160, 220));
    std::string arguments = "-j 1 --resize -o out";
    for (int i = 0; i < Pictures; ++i) {
        const std::string name = "p" + std::to_string(100 + i) + ".bmp";
        std::filesystem::create_symlink("big.bmp", folder.file(name));
        arguments += " " + name;
    }
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(folder.file("out"));
        const std::string errFile = folder.path() + "/../interrupt-" + std::to_string(signal);
        const pid_t pid = startCli(folder.path(), arguments, errFile);
        ASSERT_GT(pid, 0);
        // Interrupt once the first picture is written.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(folder.file("out/p100.SC5")) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::vector<std::uint8_t> err = testing::readFile(errFile);
        const std::string messages(err.begin(), err.end());
        std::filesystem::remove(errFile);

        ASSERT_TRUE(WIFEXITED(status)) << messages;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << messages;
        EXPECT_NE(messages.find("not converted (stopped)"), std::string::npos) << messages;
        int written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.file("out"))) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(entry.path().extension(), ".SC5"); // no temporary file
            EXPECT_EQ(entry.file_size(), 30375u);
            ++written;
        }
        EXPECT_GE(written, 1);
        EXPECT_LT(written, Pictures);
    }
}

} // namespace
} // namespace tarvelo
