/*
 * Runs a CP932 script file from the command line once per picture, or once with no source name
 * when no pictures are given, and counts each run as converted, failed or not converted.
 * CliScriptHost stands in for the script's dialogs: each progress box a CONVERT opens registers
 * its picture with the output guard and makes the console feedback claim outputs under a new
 * conversion number. Messages are held while the interpreter runs. When a run ends at an error,
 * reportStop prints the held message with the failing command's word and its line and column;
 * otherwise the message is flushed as it is. placeOfPosition turns byte positions into those
 * places.
 */
#include "cli/CliScriptRunner.h"

#include "cli/MessageGlosses.h"
#include "cli/OutputPlan.h"
#include "cli/PictureLoading.h"
#include "cli/QtModule.h"
#include "cli/StopSignal.h"
#include "engine/PreviewRenderer.h"
#include "pipeline/ConversionPipeline.h"
#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"
#include "script/ScriptFile.h"
#include "script/ScriptInterpreter.h"
#include "script/ShiftJis.h"

namespace tarvelo {

namespace {

/// The script's dialogs and progress box on the command line. Each `CONVERT` is a conversion
/// of its own for the output guard, and its picture is what messages concern while it runs.
class CliScriptHost : public ScriptHost {
public:
    CliScriptHost(ConsoleFeedback& feedback, OutputGuard& guard)
        : m_feedback(feedback), m_guard(guard) {}

    // The run's subject is remembered so that closeProgressBox can point messages back at it once
    // a CONVERT's picture is done.
    void startRun(const std::string& subject) {
        m_runSubject = subject;
        m_feedback.setSubject(subject);
    }

    // Prints a glossed note, which is not counted as a problem, and answers false so the script
    // goes on as if cancelled; the settings are left untouched.
    bool editSettings(ConversionSettings&, std::string_view) override {
        m_feedback.printNote(
            withGloss("設定画面はコマンドラインでは開けません。取り消されたものとして続けます。"));
        return false;
    }
    void openProgressBox(std::string_view text) override {
        // The command is carried out, so a message held back before it did not end the run.
        m_feedback.flushHeld();
        // The picture becomes the subject, and the counter is pre-incremented, so the first
        // CONVERT claims its outputs as owner 1, the next as 2, and so on.
        const std::string picture(text);
        m_guard.addInput(picture, "the picture");
        m_feedback.setSubject(picture);
        m_feedback.guardOutputs(&m_guard, ++m_conversions);
    }
    // Messages after the conversion concern the run's picture, or the script, again.
    void closeProgressBox() override { m_feedback.setSubject(m_runSubject); }

private:
    ConsoleFeedback& m_feedback;
    OutputGuard& m_guard;
    std::string m_runSubject;
    std::size_t m_conversions = 0;
};

// CP932 lead bytes: the byte after one belongs to the same character.
bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

/// The command word at `position` (as the interpreter reads a word: up to a blank, ",", "="
/// or the end, at most 31 bytes), in UTF-8.
std::string commandAt(const std::string& text, std::size_t position) {
    // Stops at a blank, tab, line break, comma, equals sign, NUL or the end, or after 31 bytes;
    // the set holds the NUL because its length is given as 7. Example: "BOGUS x" at 0 gives
    // "BOGUS".
    std::size_t end = position;
    while (end < text.size() && end - position < 31 &&
           std::string_view(" \t\r\n,=\0", 7).find(text[end]) == std::string_view::npos) {
        ++end;
    }
    return cp932ToUtf8(std::string_view(text).substr(position, end - position));
}

std::string placeText(const TextPlace& place) {
    return std::to_string(place.line) + ":" + std::to_string(place.column);
}

/// "s.txt:2:3: BOGUS: 文法が不正です。 (not a command); reading stopped at 2:8".
void reportStop(const std::string& scriptPath, const std::string& text, const ScriptRunResult& run,
                std::optional<std::string> message, const std::string& picture,
                ConsolePrinter& printer) {
    // With no held message the line just says the script stopped.
    std::string line = commandAt(text, run.commandPosition) + ": " +
                       message.value_or("the script stopped") + "; reading stopped at " +
                       placeText(placeOfPosition(text, run.stopPosition));
    // Only a run that has a picture names it; a run with no source name leaves this out.
    if (!picture.empty()) {
        line += " (run for " + picture + ")";
    }
    // The place before the message is where the failing command begins; the place inside it is
    // where reading ended.
    printer.printMessage(scriptPath + ":" + placeText(placeOfPosition(text, run.commandPosition)),
                         line);
}

} // namespace

TextPlace placeOfPosition(const std::string& text, std::size_t position) {
    TextPlace place;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++place.line;
            place.column = 1;
            continue;
        }
        if (isLeadByte(byte) && i + 1 < position) {
            ++i;
        }
        ++place.column;
    }
    return place;
}

ScriptBatchResult runScriptFile(const std::string& scriptPath,
                                const std::vector<std::string>& pictures,
                                const ConversionSettings& currentSettings,
                                const ScriptOutputs& outputs, OutputGuard& guard,
                                ConsolePrinter& printer) {
    ScriptBatchResult result;
    // Starting from the current settings means a script that cannot be loaded returns them
    // unchanged, with loaded false and no runs counted.
    result.lastSettings = currentSettings;
    ConsoleFeedback feedback(printer);
    feedback.setSubject(scriptPath);
    const std::optional<ScriptFileText> script =
        loadScriptFile(scriptPath, feedback, MessageOwner::None);
    if (!script) {
        return result;
    }
    result.loaded = true;
    guard.addInput(scriptPath, "the script");
    for (const std::string& picture : pictures) {
        guard.addInput(picture, "the picture");
    }

    SourcePictureStore sources;
    acceptOtherPictureFormats(sources);
    PreviewStore previews(sources);
    ConversionServices services{sources, previews, feedback, {}, {}, outputs.outputFolder};
    // The command line shows nothing: a stored preview is saved when asked for, then dropped.
    services.redrawMainDisplay = [&] {
        // A negative slot means no preview is stored, so nothing is saved or freed.
        const int slot = previews.currentPreview();
        if (slot < 0) {
            return;
        }
        if (outputs.previewPath) {
            const std::string& source = sources.slot(previews.slot(slot).sourceIndex).path;
            // With a folder, previewFileFor makes a name inside it from the source picture's path;
            // otherwise every preview targets the one path.
            const std::string target = outputs.previewIsFolder
                                           ? previewFileFor(*outputs.previewPath, source)
                                           : *outputs.previewPath;
            // The write is tried only when the guard grants the name, since a refusal is already
            // printed and counted by claimOutput. A failed write shows a warning, which counts as
            // a problem and so fails the run.
            if (feedback.claimOutput(target, OutputKind::PngPreview) &&
                !savePngWithQt(previews.slot(slot).resultPixels, PreviewWidth, PreviewHeight,
                               target)) {
                feedback.showMessage(target + " に書き込めません。", "Error", MessageOwner::None,
                                     MessageIcon::Warning);
            }
        }
        // The slot is freed whether it was saved, refused or not asked for.
        previews.freePreview(slot);
    };
    CliScriptHost host(feedback, guard);

    // With no pictures, one empty name stands for a single run with no source name; it still
    // passes through the Shift-JIS conversion below.
    std::vector<std::string> names = pictures;
    if (names.empty()) {
        names.emplace_back();
    }
    const int total = static_cast<int>(names.size());
    // Runs skipped after a stop are counted as not converted and do not advance the bar.
    auto finishedRuns = [&result] { return result.runs.converted + result.runs.failed; };
    for (const std::string& picture : names) {
        // Once a stop is requested, every remaining picture is counted as not converted without
        // running.
        if (stopRequested()) {
            ++result.runs.notConverted;
            continue;
        }
        host.startRun(picture.empty() ? scriptPath : picture);
        // The callback is made anew for each run. It shows feedback.subject(), which follows the
        // CONVERT's picture, and answers false once a stop is requested.
        services.progress = [&printer, &feedback, &finishedRuns, total](std::int32_t percent) {
            printer.showProgress(finishedRuns(), total, feedback.subject(), percent);
            return !stopRequested();
        };
        printer.showProgress(finishedRuns(), total, picture.empty() ? scriptPath : picture, 0);
        // Problems are counted per run, so a warning in one run does not fail the next.
        feedback.resetProblems();
        std::size_t badAt = 0;
        const std::optional<std::string> sourceName = utf8ToCp932(picture, &badAt);
        // A picture name with no Shift-JIS form fails this run before the script starts.
        if (!sourceName) {
            feedback.showMessage("ファイル名を Shift-JIS に変換できません。", "Error",
                                 MessageOwner::None, MessageIcon::Warning);
            ++result.runs.failed;
            continue;
        }
        // Holding lets the message of a failing command be taken out and printed with its place
        // instead of on its own.
        feedback.holdMessages(true);
        // Every run starts from currentSettings, not from the record the previous run left; only
        // the last run's record is returned.
        const ScriptRunResult run =
            runScript(script->text, *sourceName, currentSettings, services, host);
        feedback.holdMessages(false);
        result.lastSettings = run.settings;
        if (run.endedWithError) {
            reportStop(scriptPath, script->text, run, feedback.takeHeld(), picture, printer);
        } else {
            feedback.flushHeld();
        }
        // A stopped run counts as not converted even when it also ended at an error; otherwise an
        // error, or any problem counted during the run, makes it a failure.
        if (run.stopped) {
            ++result.runs.notConverted;
        } else if (run.endedWithError || feedback.problems() > 0) {
            ++result.runs.failed;
        } else {
            ++result.runs.converted;
        }
    }
    printer.clearProgress();
    return result;
}

} // namespace tarvelo
