/*
 * Prints the command line's messages and progress bar, and answers the program's message boxes and
 * prompts without asking anyone. ConsolePrinter does every write under one mutex and clears a
 * shown bar before any line, so lines from parallel jobs and the bar do not interleave.
 * ConsoleFeedback puts its current subject before each message and counts warnings and refused
 * outputs as problems. It can hold back its latest message for the script runner, and it sends
 * each output name through the output guard when one is set.
 */
#include "cli/ConsoleFeedback.h"

#include "cli/MessageGlosses.h"

#include <algorithm>
#include <cstdio>

namespace tarvelo {

namespace {

// A carriage return and the ANSI erase-to-end-of-line sequence, so the bar is redrawn in place.
constexpr const char* ClearLine = "\r\033[K";
// The bar's width in characters: '#' for finished pictures, '.' for the rest.
constexpr int BarWidth = 20;

/// What a save prompt asks for, told by its file types.
OutputKind kindOfPrompt(const std::vector<FileFilter>& filters) {
    // The first filter naming a PL5 or CSV pattern decides, matched in upper case only; any other
    // prompt is taken to save a screen file.
    for (const FileFilter& filter : filters) {
        if (filter.patterns.find("*.PL5") != std::string::npos) {
            return OutputKind::GraphSaurusPalette;
        }
        if (filter.patterns.find("*.CSV") != std::string::npos) {
            return OutputKind::CsvPalette;
        }
    }
    return OutputKind::ScreenFile;
}

} // namespace

ConsolePrinter::ConsolePrinter(bool showProgress) : m_showProgress(showProgress) {}

void ConsolePrinter::printResult(const std::string& line) {
    writeLine(stdout, line);
}

void ConsolePrinter::printLine(const std::string& line) {
    writeLine(stderr, line);
}

void ConsolePrinter::writeLine(std::FILE* stream, const std::string& line) {
    std::lock_guard lock(m_mutex);
    // The bar is on standard error, so it is cleared there even when the line goes to standard
    // output.
    if (m_progressShown) {
        std::fputs(ClearLine, stderr);
        m_progressShown = false;
    }
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void ConsolePrinter::printMessage(const std::string& subject, const std::string& text) {
    printLine("tarvelo-cli: " + (subject.empty() ? std::string() : subject + ": ") + text);
}

void ConsolePrinter::showProgress(int done, int total, const std::string& picture, int percent) {
    // Nothing is drawn when progress was not asked for, or when total is zero or below, which also
    // avoids dividing by zero.
    if (!m_showProgress || total <= 0) {
        return;
    }
    // Example: 3 of 8 done gives 3 * 20 / 8 = 7 '#' and 13 '.'; the clamp keeps a done outside
    // 0..total inside the bar.
    const int filled = std::clamp(done * BarWidth / total, 0, BarWidth);
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " +
                       std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(BarWidth - filled), '.') + " " +
                       picture + " " + std::to_string(percent) + "%";
    // The line is built outside the lock. No newline is written, so the next bar or line
    // overwrites it.
    std::lock_guard lock(m_mutex);
    std::fputs(ClearLine, stderr);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    m_progressShown = true;
}

void ConsolePrinter::clearProgress() {
    std::lock_guard lock(m_mutex);
    if (m_progressShown) {
        std::fputs(ClearLine, stderr);
        std::fflush(stderr);
        m_progressShown = false;
    }
}

// Only the text is returned, without its subject, and it is forgotten so that a later flush prints
// nothing.
std::optional<std::string> ConsoleFeedback::takeHeld() {
    std::optional<std::string> text;
    if (m_held) {
        text = std::move(m_held->text);
        m_held.reset();
    }
    return text;
}

void ConsoleFeedback::flushHeld() {
    if (m_held) {
        m_printer.printMessage(m_held->subject, m_held->text);
        m_held.reset();
    }
}

void ConsoleFeedback::printNote(const std::string& text) {
    // A held message is printed first so that messages keep their order.
    flushHeld();
    m_printer.printMessage(m_subject, text);
}

void ConsoleFeedback::reportProblem(const std::string& text) {
    flushHeld();
    m_printer.printMessage(m_subject, text);
    ++m_problems;
}

bool ConsoleFeedback::claimOutput(const std::string& path, OutputKind kind) {
    if (m_guard == nullptr) {
        return true;
    }
    if (const std::optional<std::string> refused = m_guard->claim(path, kind, m_owner, m_subject)) {
        reportProblem(*refused);
        return false;
    }
    return true;
}

void ConsoleFeedback::showMessage(std::string_view text, std::string_view caption, MessageOwner,
                                  MessageIcon icon) {
    // A script's MSG box keeps its caption; error boxes say what they are by their text.
    const std::string line = icon == MessageIcon::None
                                 ? std::string(caption) + ": " + std::string(text)
                                 : withGloss(text);
    // Flushing first means at most one message waits: while holding, each new message lets the one
    // before it out.
    flushHeld();
    if (m_holding) {
        m_held = Held{m_subject, line};
    } else {
        m_printer.printMessage(m_subject, line);
    }
    // Only warning icons count as problems; the held message is counted when shown, not when
    // printed.
    if (icon == MessageIcon::Warning) {
        ++m_problems;
    }
}

std::optional<std::string> ConsoleFeedback::askSaveFileName(MessageOwner, std::string_view,
                                                            const std::vector<FileFilter>& filters,
                                                            std::string_view suggestedPath) {
    // An empty suggestion or a refused claim cancels the prompt; otherwise the suggested name
    // itself is the answer.
    if (suggestedPath.empty() || !claimOutput(std::string(suggestedPath), kindOfPrompt(filters))) {
        return std::nullopt;
    }
    return std::string(suggestedPath);
}

bool ConsoleFeedback::approveAutomaticName(std::string_view path) {
    // Names made without a prompt are claimed as screen files.
    return claimOutput(std::string(path), OutputKind::ScreenFile);
}

bool ConsoleFeedback::askYesNo(std::string_view, std::string_view, MessageOwner) {
    return false;
}

std::optional<std::string> ConsoleFeedback::askOpenFileName(MessageOwner, std::string_view,
                                                            const std::vector<FileFilter>&, bool) {
    return std::nullopt;
}

} // namespace tarvelo
