#pragma once

#include "cli/OutputGuard.h"
#include "engine/UserFeedback.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace tarvelo {

/// Writes lines to standard error one at a time, so that jobs running side by side never mix
/// their lines, and keeps one progress bar below them when asked to.
class ConsolePrinter {
public:
    explicit ConsolePrinter(bool showProgress);
    /// One whole line; a progress bar being shown is cleared first.
    void printLine(const std::string& line);
    /// "tarvelo-cli: SUBJECT: text", the style of every message the program prints.
    void printMessage(const std::string& subject, const std::string& text);
    /// A line of the program's results, on standard output.
    void printResult(const std::string& line);
    /// The bar: `done` of `total` pictures finished, `picture` at `percent`.
    void showProgress(int done, int total, const std::string& picture, int percent);
    void clearProgress();

private:
    /// One whole line on `stream`, the progress bar cleared first.
    void writeLine(std::FILE* stream, const std::string& line);

    std::mutex m_mutex;
    bool m_showProgress;
    bool m_progressShown = false;
};

/// The command line's answer to the program's message boxes and prompts: messages are printed
/// about the file they concern (with an English gloss); save prompts take the name the writer
/// would make automatically, since there is no one to ask; every output name passes the run's
/// output guard first.
class ConsoleFeedback : public UserFeedback {
public:
    explicit ConsoleFeedback(ConsolePrinter& printer) : m_printer(printer) {}

    /// The file that following messages concern (a picture or the script).
    void setSubject(std::string name) { m_subject = std::move(name); }
    const std::string& subject() const { return m_subject; }
    /// Output names are claimed from `guard` for conversion number `owner` (see OutputGuard).
    void guardOutputs(OutputGuard* guard, std::size_t owner) {
        m_guard = guard;
        m_owner = owner;
    }
    /// With holding on, the latest message waits until the next one (or `flushHeld`), so that
    /// the message of a failing script command can be printed with its place instead.
    void holdMessages(bool hold) { m_holding = hold; }
    /// The held message (glossed), taken away; nothing when none waits.
    std::optional<std::string> takeHeld();
    void flushHeld();

    /// Error and warning boxes, and refused outputs, since the last reset.
    int problems() const { return m_problems; }
    void resetProblems() { m_problems = 0; }
    /// Prints a line about the subject that is not a problem.
    void printNote(const std::string& text);
    /// Prints a problem of the command line's own about the subject and counts it.
    void reportProblem(const std::string& text);
    /// Claims an output name; on refusal prints why, counts a problem and returns false.
    bool claimOutput(const std::string& path, OutputKind kind);

    void showMessage(std::string_view text, std::string_view caption, MessageOwner owner,
                     MessageIcon icon) override;
    std::optional<std::string> askSaveFileName(MessageOwner owner, std::string_view title,
                                               const std::vector<FileFilter>& filters,
                                               std::string_view suggestedPath) override;
    bool approveAutomaticName(std::string_view path) override;
    /// Nobody can be asked: every question is answered No, so nothing is given up or replaced.
    bool askYesNo(std::string_view text, std::string_view caption, MessageOwner owner) override;
    /// Nobody can choose a file: every open prompt is cancelled.
    std::optional<std::string> askOpenFileName(MessageOwner owner, std::string_view title,
                                               const std::vector<FileFilter>& filters,
                                               bool mustExist) override;

private:
    struct Held {
        std::string subject;
        std::string text;
    };

    ConsolePrinter& m_printer;
    std::string m_subject;
    OutputGuard* m_guard = nullptr;
    std::size_t m_owner = 0;
    bool m_holding = false;
    std::optional<Held> m_held;
    int m_problems = 0;
};

} // namespace tarvelo
