/*
 * Runs the command-line program for tests in two ways. runCli runs it through a shell in the given
 * folder, reads standard output from a pipe and standard error from a file beside the folder, and
 * waits for its exit status. startCli spawns the shell without waiting and returns the process id.
 */
#include "cli/CliTestSupport.h"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvelo::testing {

CliRun runCli(const std::string& folder, const std::string& arguments) {
    // The call count, together with the process id, gives each run its own standard error file, so
    // runs in one process or in parallel processes do not share one.
    static int runs = 0;
    const std::string errFile = folder + "/../cli-stderr-" + std::to_string(::getpid()) + "-" +
                                std::to_string(++runs) + ".txt";
    const std::string command =
        "cd '" + folder + "' && '" TARVELO_CLI_PATH "' -q " + arguments + " 2>'" + errFile + "'";
    CliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, got);
    }
    const int raw = ::pclose(pipe);
    // A program killed by a signal reports 128 plus the signal number, as shells do, so a crash
    // cannot pass for a small exit status.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    const std::vector<std::uint8_t> err = readFile(errFile);
    run.err.assign(err.begin(), err.end());
    std::remove(errFile.c_str());
    run.output = run.out + run.err;
    return run;
}

int startCli(const std::string& folder, const std::string& arguments, const std::string& errFile) {
    // exec: the shell becomes the program, so the id returned is the program's.
    const std::string command = "cd '" + folder + "' && exec '" TARVELO_CLI_PATH "' -q " +
                                arguments + " 2>'" + (errFile.empty() ? "/dev/null" : errFile) +
                                "'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
        return -1;
    }
    return pid;
}

} // namespace tarvelo::testing
