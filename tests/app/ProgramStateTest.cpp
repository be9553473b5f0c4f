/*
 * Tests ProgramState through AppHarness and a recording feedback object that logs messages,
 * questions, prompts, progress and redraws and replays answers queued beforehand. Each test queues
 * answers (yes or no, settings records, file names) before the command or conversion that consumes
 * them, then checks the log and the preview and source stores. With no answer queued a question
 * counts as No and a dialog as cancelled, as several tests rely on. startWith is given the
 * settings a test converts with, and shutdown frees pictures and writes the settings file when
 * they changed.
 */
#include "AppTestSupport.h"

#include "engine/SettingsText.h"

#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

// Registering Command and SettingsAction as meta-types lets them serve as QTest data columns read
// back with QFETCH.
Q_DECLARE_METATYPE(tarvelo::Command)

namespace {

// Expected message texts, compared after conversion with q.
constexpr const char* TooSmall = "画像が小さすぎます。";
constexpr const char* CannotKeepPreview = "これ以上プレビューを記憶できません。";

// Converts each recorded text with q so the list can be compared with QStringList literals, in the
// order the messages were shown.
QStringList messageTexts(const RecordingDesktopFeedback& feedback) {
    QStringList texts;
    for (const std::string& text : feedback.texts()) {
        texts.append(q(text));
    }
    return texts;
}

// Which settings command a data row runs between loading and shutdown, each with its answer built
// in.
enum class SettingsAction { None, RestoreYes, RestoreNo, SettingsOk, SettingsCancel };

} // namespace

Q_DECLARE_METATYPE(SettingsAction)

class ProgramStateTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFileIsWrittenAtExitExactlyWhenChanged_data();
    void settingsFileIsWrittenAtExitExactlyWhenChanged();
    void dropStopsAtTheFirstFileThatCannotBeLoaded();
    void unopenableFileGetsTheStoresMessageThenTheRequests();
    void filesOnlyLeaveNoPreviewAndNoPictureHeld();
    void failedConversionsReleaseTheirPictures();
    void fiftyFirstPreviewIsRefusedAndNothingChanges();
    void stepsWrapAndNewPreviewsTakeTheLowestFreeSlot();
    void clearAsksAndMovesToTheNextPreview();
    void readoutFirstLineNamesWhatIsShown();
    void pasteConvertsTheClipboardWithoutAutomaticNames();
    void saveWritesTheStoredResultAgain_data();
    void saveWritesTheStoredResultAgain();
    void openConvertsTheChosenFile();
    void noCommandStartsWhileAConversionRuns();
    void progressBarStartsAtZeroForEveryPicture();
    void settingsOkReplacesTheCurrentSettings();
    void reconvertKeepsTheOldPreviewAndTheCurrentSettings();
    void reconvertToFilesOnlyLeavesPreviewsAndReferences();
    void clickOpensSettingsOrReconvert();
    void previewCommandsNeedACurrentPreview_data();
    void previewCommandsNeedACurrentPreview();
    void shutdownFreesEveryPicture();
};

// The file is rewritten at exit when it was missing, when restoring defaults is answered Yes, or
// when the settings dialog ends with OK even with nothing edited; doing nothing, answering No or
// cancelling leave it as it was.
void ProgramStateTest::settingsFileIsWrittenAtExitExactlyWhenChanged_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<SettingsAction>("action");
    QTest::addColumn<bool>("written");
    QTest::newRow("missing file") << false << SettingsAction::None << true;
    QTest::newRow("file read, nothing done") << true << SettingsAction::None << false;
    QTest::newRow("restore answered No") << true << SettingsAction::RestoreNo << false;
    QTest::newRow("restore answered Yes") << true << SettingsAction::RestoreYes << true;
    QTest::newRow("settings OK, nothing edited") << true << SettingsAction::SettingsOk << true;
    QTest::newRow("settings cancelled") << true << SettingsAction::SettingsCancel << false;
}

void ProgramStateTest::settingsFileIsWrittenAtExitExactlyWhenChanged() {
    QFETCH(bool, fileExists);
    QFETCH(SettingsAction, action);
    QFETCH(bool, written);
    AppHarness app;
    const std::string file = app.path("TARVELO.TVL");
    // A mode number out of range: a load normalises it, so a rewritten file differs.
    ConversionSettings stored;
    // A load normalises 7, so bytes written back from the loaded settings differ from storedBytes,
    // and an unchanged file therefore proves that no write happened.
    stored.screenMode = 7;
    const SettingsBytes storedBytes = settingsToBytes(stored);
    if (fileExists) {
        AppHarness::writeBytes(file, {storedBytes.begin(), storedBytes.end()});
    }
    app.state.loadDefaultSettings();
    // With no file the defaults count as changed, so shutdown must write them.
    QCOMPARE(app.state.settingsChanged(), !fileExists);

    switch (action) {
    case SettingsAction::None:
        break;
    case SettingsAction::RestoreYes:
    case SettingsAction::RestoreNo:
        // The answer is queued before the command that asks for it.
        app.feedback.yesNoAnswers.push_back(action == SettingsAction::RestoreYes);
        app.state.runCommand(Command::RestoreDefaults);
        QCOMPARE(q(app.feedback.questions.at(0).text),
                 QStringLiteral("デフォルトの設定に戻しますか？"));
        QCOMPARE(q(app.feedback.questions.at(0).caption), QStringLiteral("確認"));
        break;
    case SettingsAction::SettingsOk:
        // Answering with the current settings unchanged still counts as a change.
        app.feedback.settingsAnswers.push_back(app.state.currentSettings());
        app.state.runCommand(Command::Settings);
        break;
    case SettingsAction::SettingsCancel:
        // No answer is queued, so the settings dialog counts as cancelled.
        app.state.runCommand(Command::Settings);
        break;
    }
    // shutdown is where the settings file is written, if at all.
    app.state.shutdown();

    const std::vector<std::uint8_t> after = AppHarness::readBytes(file);
    if (!written) {
        QVERIFY(after == std::vector<std::uint8_t>(storedBytes.begin(), storedBytes.end()));
        return;
    }
    // A missing file and a Yes to restoring both end with defaults written; otherwise the
    // normalised stored settings are.
    const bool defaults = !fileExists || action == SettingsAction::RestoreYes;
    ConversionSettings expected;
    if (!defaults) {
        expected = stored;
        normaliseSettings(expected);
    }
    const SettingsBytes expectedBytes = settingsToBytes(expected);
    QVERIFY(after == std::vector<std::uint8_t>(expectedBytes.begin(), expectedBytes.end()));
    // Once shutdown has written the file the changed flag is cleared.
    QVERIFY(!app.state.settingsChanged());
}

// With a broken file in the middle, the first file converts, one error with caption Error is
// shown, the third is never started and the progress box closes afterwards.
void ProgramStateTest::dropStopsAtTheFirstFileThatCannotBeLoaded() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    const std::string first = app.writePicture("first.bmp");
    const std::string broken = app.path("broken.bmp");
    // Nine bytes of text, too short and of the wrong form to load as a picture.
    AppHarness::writeBytes(broken, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    const std::string third = app.writePicture("third.bmp");

    app.state.convertFiles({first, broken, third});

    QCOMPARE(app.state.previews().previewCount(), 1);
    QCOMPARE(app.heldPictures(), 1);
    QCOMPARE(q(app.state.sources().slot(0).path), q(first));
    QCOMPARE(messageTexts(app.feedback), QStringList{q(SourceLoadFailedMessage)});
    QCOMPARE(app.feedback.messages.at(0).caption, std::string("Error"));
    QCOMPARE(app.feedback.progressBoxesOpened, 1);
    // The third path is absent, so conversion stops at the failure instead of skipping past it.
    QCOMPARE(app.feedback.progressTexts, (std::vector<std::string>{first, broken}));
    QVERIFY(!app.feedback.progressBoxOpen);
}

// A missing path gets a message naming it, then SourceLoadFailedMessage, in that order, and no
// preview is made.
void ProgramStateTest::unopenableFileGetsTheStoresMessageThenTheRequests() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    // The name contains a space, and the expected message still holds the whole path.
    const std::string missing = app.path("a.bmp b.bmp");
    app.state.convertFiles({missing});
    QCOMPARE(
        messageTexts(app.feedback),
        (QStringList{q(missing) + QStringLiteral(" を開けません。"), q(SourceLoadFailedMessage)}));
    // -1 means there is no current preview.
    QCOMPARE(app.state.previews().currentPreview(), -1);
}

// With output to files only, each picture is written as a 30375-byte .SC5 file while no preview is
// kept, no picture stays held and no message appears.
void ProgramStateTest::filesOnlyLeaveNoPreviewAndNoPictureHeld() {
    AppHarness app;
    ConversionSettings settings;
    settings.outputTarget = OutputToFiles;
    app.startWith(settings);
    app.state.convertFiles({app.writePicture("a.bmp"), app.writePicture("b.bmp")});

    QCOMPARE(app.state.previews().previewCount(), 0);
    QCOMPARE(app.heldPictures(), 0);
    QCOMPARE(AppHarness::readBytes(app.path("a.SC5")).size(), std::size_t{30375});
    QCOMPARE(AppHarness::readBytes(app.path("b.SC5")).size(), std::size_t{30375});
    QVERIFY(app.feedback.messages.empty());
}

// With resize set to 1, a 4 x 4 picture is refused as too small; fifty such failures each free
// their picture, so held pictures fall to zero and a further file still converts without a new
// message.
void ProgramStateTest::failedConversionsReleaseTheirPictures() {
    AppHarness app;
    ConversionSettings settings = previewOnlySettings();
    settings.resize = 1;
    app.startWith(settings);
    // Fifty copies of the same path, each tried as a separate conversion.
    const std::vector<std::string> tooSmall(50, app.writePicture("tiny.bmp", 4, 4));
    app.state.convertFiles(tooSmall);
    QCOMPARE(messageTexts(app.feedback), QStringList(50, q(TooSmall)));
    QCOMPARE(app.heldPictures(), 0);

    app.state.convertFiles({app.writePicture("fine.bmp")});
    QCOMPARE(app.state.previews().previewCount(), 1);
    QCOMPARE(app.feedback.messages.size(), std::size_t{50});
}

// Fills all PreviewStore::SlotCount slots, 50 here, with re-conversions of one source, then shows
// that a further re-conversion and a new file both get the same warning and change nothing.
void ProgramStateTest::fiftyFirstPreviewIsRefusedAndNothingChanges() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles({app.writePicture("a.bmp")});
    // Re-conversions share the one picture, so the preview store fills before the picture store.
    for (int i = 1; i < PreviewStore::SlotCount; ++i) {
        // Each re-conversion consumes one queued settings answer; without one it would be
        // cancelled.
        app.feedback.settingsAnswers.push_back(previewOnlySettings());
        app.state.runCommand(Command::Reconvert);
    }
    QCOMPARE(app.state.previews().previewCount(), 50);
    QCOMPARE(app.state.sources().slot(0).referenceCount, 50);
    QVERIFY(app.feedback.messages.empty());

    // Remembered to show that refusals leave the current preview where it was.
    const int current = app.state.previews().currentPreview();
    app.feedback.settingsAnswers.push_back(previewOnlySettings());
    app.state.runCommand(Command::Reconvert);
    // b.bmp is refused too and its picture is not kept, so held pictures stay at one.
    app.state.convertFiles({app.writePicture("b.bmp")});

    QCOMPARE(messageTexts(app.feedback), (QStringList{q(CannotKeepPreview), q(CannotKeepPreview)}));
    QCOMPARE(app.feedback.messages.at(0).caption, std::string("Warning"));
    QCOMPARE(app.state.previews().previewCount(), 50);
    QCOMPARE(app.state.previews().currentPreview(), current);
    QCOMPARE(app.state.sources().slot(0).referenceCount, 50);
    QCOMPARE(app.heldPictures(), 1);
}

// With one preview Next and Previous both stay on it; with three, Next from the last wraps to slot
// 0 and Previous from 0 to 2, and each step redraws once.
void ProgramStateTest::stepsWrapAndNewPreviewsTakeTheLowestFreeSlot() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles({app.writePicture("only.bmp")});
    for (const Command step : {Command::NextPreview, Command::PreviousPreview}) {
        app.state.runCommand(step);
        QCOMPARE(app.state.previews().currentPreview(), 0);
    }

    // The new previews take slots 1 and 2, and the last one converted becomes current.
    app.state.convertFiles({app.writePicture("b.bmp"), app.writePicture("c.bmp")});
    const PreviewStore& previews = app.state.previews();
    QCOMPARE(previews.currentPreview(), 2);
    const int redraws = app.redraws;
    app.state.runCommand(Command::NextPreview);
    QCOMPARE(previews.currentPreview(), 0);
    app.state.runCommand(Command::PreviousPreview);
    QCOMPARE(previews.currentPreview(), 2);
    app.state.runCommand(Command::PreviousPreview);
    QCOMPARE(previews.currentPreview(), 1);
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[b.bmp(2/3) [変換結果]]"));
    // Three steps give exactly three redraws.
    QCOMPARE(app.redraws, redraws + 3);

    // With slots 1 and 2 in use, the next preview goes to slot 0 and is the first of three.
    app.state.runCommand(Command::PreviousPreview);
    app.feedback.yesNoAnswers.push_back(true);
    app.state.runCommand(Command::ClearPreview);
    app.state.convertFiles({app.writePicture("d.bmp")});
    // d.bmp fills slot 0, the lowest free one, and the readout numbers it 1 of 3 by slot order.
    QCOMPARE(previews.currentPreview(), 0);
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[d.bmp(1/3) [変換結果]]"));
}

// Clearing asks first with a Warning caption; a Yes frees the preview's picture and moves to the
// next slot, and clearing all empties the store and the readout returns to settings.
void ProgramStateTest::clearAsksAndMovesToTheNextPreview() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles(
        {app.writePicture("a.bmp"), app.writePicture("b.bmp"), app.writePicture("c.bmp")});
    const PreviewStore& previews = app.state.previews();

    // No answer is queued, so the question counts as No and nothing is removed.
    app.state.runCommand(Command::ClearPreview); // answered No
    QCOMPARE(previews.previewCount(), 3);
    QCOMPARE(q(app.feedback.questions.at(0).text),
             QStringLiteral("表示中のプレビューを削除します。\nよろしいですか？"));
    QCOMPARE(q(app.feedback.questions.at(0).caption), QStringLiteral("Warning"));

    // Clearing the highest slot wraps to the lowest.
    app.feedback.yesNoAnswers.push_back(true);
    // Slot 2, the last converted, is current; clearing it leaves slots 0 and 1, moves to 0 and
    // frees its picture, leaving two held.
    app.state.runCommand(Command::ClearPreview);
    QCOMPARE(previews.currentPreview(), 0);
    QCOMPARE(app.heldPictures(), 2);

    app.state.runCommand(Command::ClearAllPreviews); // answered No
    QCOMPARE(previews.previewCount(), 2);
    QCOMPARE(q(app.feedback.questions.back().text),
             QStringLiteral("記憶しているプレビューをすべて削除します。\nよろしいですか？"));
    app.feedback.yesNoAnswers.push_back(true);
    app.state.runCommand(Command::ClearAllPreviews);
    // With no preview left the readout falls back to the [設定] heading.
    QCOMPARE(previews.currentPreview(), -1);
    QCOMPARE(app.heldPictures(), 0);
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[設定]"));
}

// The readout's first line names the settings, or the current preview's file, its position among
// the previews and whether the result or the source is shown.
void ProgramStateTest::readoutFirstLineNamesWhatIsShown() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[設定]"));
    // With no preview the whole readout is the settings text built from the current settings under
    // the [設定] heading.
    QCOMPARE(q(app.state.readoutText()), q(buildSettingsText("設定", app.state.currentSettings())));

    app.state.convertFiles({app.writePicture("cat.bmp")});
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[cat.bmp(1/1) [変換結果]]"));
    app.state.runCommand(Command::ToggleSourceView);
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[cat.bmp(1/1) [変換元]]"));
    // The preview's own settings are shown, with the palette its conversion chose.
    QCOMPARE(q(app.state.readoutText()).section(QLatin1Char('\n'), 1),
             q(buildSettingsText("", app.state.previews().slot(0).settings))
                 .section(QLatin1Char('\n'), 1));

    // An 8 x 8 green clipboard picture; Paste converts it as the second preview, named with a
    // fixed clipboard label instead of a file name.
    app.feedback.clipboard = ClipboardPicture{makeDib24(8, 8, uniformPicture(8, 8, 0x00FF00)), {}};
    app.state.runCommand(Command::Paste);
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[ｸﾘｯﾌﾟﾎﾞｰﾄﾞ画像(2/2) [変換結果]]"));
}

// Paste is enabled only while the clipboard holds a picture; its conversion uses a fixed label
// instead of a path and asks for a save name.
void ProgramStateTest::pasteConvertsTheClipboardWithoutAutomaticNames() {
    AppHarness app;
    app.startWith(ConversionSettings{}); // files and preview, automatic names
    // With an empty clipboard Paste is disabled, and running it anyway opens no progress box.
    QVERIFY(!app.state.isCommandEnabled(Command::Paste));
    app.state.runCommand(Command::Paste);
    QCOMPARE(app.feedback.progressBoxesOpened, 0);

    const std::vector<std::uint8_t> dib = makeDib24(8, 8, uniformPicture(8, 8, 0x0000FF));
    app.feedback.clipboard = ClipboardPicture{dib, {}};
    QVERIFY(app.state.isCommandEnabled(Command::Paste));
    app.state.runCommand(Command::Paste);

    // The progress box shows a fixed label, not a path.
    QCOMPARE(app.feedback.progressTexts, std::vector<std::string>{"クリップボード内画像"});
    QCOMPARE(app.feedback.prompts.size(), std::size_t{1}); // a name is asked for; cancelled
    QCOMPARE(q(app.feedback.prompts[0].title), QStringLiteral("名前を付けて保存"));
    QCOMPARE(app.state.previews().previewCount(), 1);
    // The current settings keep autoFileName 1; only the pasted picture's own save asks for a
    // name.
    QCOMPARE(app.state.currentSettings().autoFileName, std::uint8_t{1});
    // The pasted source is stored with an empty path.
    QVERIFY(app.state.sources().slot(0).path.empty());

    app.state.runCommand(Command::ShowOriginalPicture);
    QCOMPARE(app.feedback.originalPictures.size(), std::size_t{1});
    // The original picture passed to the feedback is exactly the clipboard's DIB bytes.
    QVERIFY(app.feedback.originalPictures[0] == dib);
}

// Each row gives a screen mode, an interlace flag and the files a conversion writes for them; the
// interlaced mode 4 writes two.
void ProgramStateTest::saveWritesTheStoredResultAgain_data() {
    QTest::addColumn<int>("screenMode");
    QTest::addColumn<int>("interlace");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("SCREEN5") << 0 << 0 << QStringList{QStringLiteral("a.SC5")};
    QTest::newRow("SCREEN7") << 1 << 0 << QStringList{QStringLiteral("a.SC7")};
    QTest::newRow("SCREEN8") << 2 << 0 << QStringList{QStringLiteral("a.SC8")};
    QTest::newRow("SCREEN12 interlaced")
        << 4 << 1 << QStringList{QStringLiteral("a.SC1"), QStringLiteral("a.SC0")};
}

// Converts once to get the written files and deletes them. Save must then rewrite identical bytes
// without prompting, and Save as must prompt once per file and write the same bytes under the
// chosen names.
void ProgramStateTest::saveWritesTheStoredResultAgain() {
    QFETCH(int, screenMode);
    QFETCH(int, interlace);
    QFETCH(QStringList, files);
    AppHarness app;
    ConversionSettings settings;
    settings.screenMode = static_cast<std::uint32_t>(screenMode);
    settings.interlace = static_cast<std::uint8_t>(interlace);
    app.startWith(settings);
    app.state.convertFiles({app.writePicture("a.bmp")});
    std::vector<std::vector<std::uint8_t>> written;
    for (const QString& file : files) {
        written.push_back(AppHarness::readBytes(app.path(file.toStdString())));
        QVERIFY(!written.back().empty());
        // Removing the files lets the later reads prove that Save wrote them again.
        QFile::remove(QString::fromStdString(app.path(file.toStdString())));
    }

    app.state.runCommand(Command::Save);
    // No prompt: the stored preview's automatic names are used.
    QVERIFY(app.feedback.prompts.empty());
    for (int i = 0; i < files.size(); ++i) {
        QVERIFY(AppHarness::readBytes(app.path(files[i].toStdString())) ==
                written[static_cast<std::size_t>(i)]);
    }

    for (int i = 0; i < files.size(); ++i) {
        // One chosen name is queued per file, consumed in order by the Save as prompts.
        app.feedback.answers.push_back(app.path("chosen" + std::to_string(i)));
    }
    app.state.runCommand(Command::SaveAs);
    QCOMPARE(app.feedback.prompts.size(), static_cast<std::size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        QVERIFY(AppHarness::readBytes(app.path("chosen" + std::to_string(i))) ==
                written[static_cast<std::size_t>(i)]);
    }
    // Save as works on a copy: the stored preview keeps its automatic names.
    QCOMPARE(app.state.previews().slot(0).settings.autoFileName, std::uint8_t{1});
}

// Open shows one file prompt with BMP and DIB patterns first and requires the file to exist;
// cancelling starts nothing, and a chosen file is converted like a dropped one.
void ProgramStateTest::openConvertsTheChosenFile() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    // No answer is queued, so the open prompt counts as cancelled.
    app.state.runCommand(Command::Open); // cancelled
    QCOMPARE(app.feedback.openPrompts.size(), std::size_t{1});
    const RecordingDesktopFeedback::OpenPrompt& prompt = app.feedback.openPrompts[0];
    QCOMPARE(q(prompt.title), QStringLiteral("ファイルを開く"));
    QCOMPARE(q(prompt.filters.at(0).description), QStringLiteral("Windows画像ﾌｧｲﾙ"));
    QCOMPARE(q(prompt.filters.at(0).patterns), QStringLiteral("*.BMP;*.DIB"));
    // A second filter, when offered, must include png files.
    QVERIFY(prompt.filters.size() < 2 ||
            q(prompt.filters[1].patterns).contains(QStringLiteral("*.png")));
    QVERIFY(prompt.mustExist);
    QCOMPARE(app.feedback.progressBoxesOpened, 0);

    const std::string missing = app.path("gone.bmp");
    app.feedback.openAnswers.push_back(missing);
    app.state.runCommand(Command::Open);
    // A chosen file that is missing gives two messages and opens no progress box.
    QCOMPARE(app.feedback.messages.size(), std::size_t{2});
    QCOMPARE(app.feedback.progressBoxesOpened, 0);

    const std::string picture = app.writePicture("open me.bmp");
    app.feedback.openAnswers.push_back(picture);
    app.state.runCommand(Command::Open);
    QCOMPARE(app.feedback.progressTexts, std::vector<std::string>{picture});
    QCOMPARE(app.readoutFirstLine(), QStringLiteral("[open me.bmp(1/1) [変換結果]]"));
}

// While a conversion runs, the progress callback tries to clear all previews, show the about box
// and start another conversion; none of them starts, so nothing is asked, no about box opens and
// the nested conversion adds no preview.
void ProgramStateTest::noCommandStartsWhileAConversionRuns() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles({app.writePicture("a.bmp")});
    const std::string second = app.writePicture("b.bmp");
    int calls = 0;
    app.feedback.onProgress = [&] {
        ++calls;
        QVERIFY(app.state.isConverting());
        // A Yes is queued on every call so that the clear would go ahead if the command were not
        // blocked.
        app.feedback.yesNoAnswers.assign(1, true);
        app.state.runCommand(Command::ClearAllPreviews);
        app.state.runCommand(Command::About);
        app.state.convertFiles({second});
    };
    app.state.convertFiles({second});
    QVERIFY(calls > 0);
    QVERIFY(app.feedback.questions.empty());
    QCOMPARE(app.feedback.aboutBoxes, 0);
    // Two previews: a.bmp and the outer b.bmp conversion, none from the nested attempts.
    QCOMPARE(app.state.previews().previewCount(), 2);
    QVERIFY(!app.state.isConverting());
}

// Two 300 x 200 pictures report more than 100 progress values in all, each within 0 to 100, the
// first being 0, with one progress text per picture.
void ProgramStateTest::progressBarStartsAtZeroForEveryPicture() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles(
        {app.writePicture("a.bmp", 300, 200), app.writePicture("b.bmp", 300, 200)});
    const std::vector<std::int32_t>& percents = app.feedback.progressPercents;
    QCOMPARE(percents.front(), 0);
    QVERIFY(percents.size() > 100);
    for (const std::int32_t percent : percents) {
        QVERIFY(percent >= 0 && percent <= 100);
    }
    QCOMPARE(app.feedback.progressTexts.size(), std::size_t{2});
}

// A cancelled settings dialog changes nothing and redraws nothing; OK replaces the current
// settings, marks them changed, redraws once and updates the readout.
void ProgramStateTest::settingsOkReplacesTheCurrentSettings() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    // No answer is queued, so the dialog counts as cancelled.
    app.state.runCommand(Command::Settings);
    QCOMPARE(q(app.feedback.settingsRequests.at(0).caption), QStringLiteral("設定"));
    QVERIFY(!app.state.settingsChanged());
    QCOMPARE(app.redraws, 0);

    ConversionSettings edited = app.state.currentSettings();
    // Mode 2 appears in the readout as SCREEN8, as in the save test's SCREEN8 row.
    edited.screenMode = 2;
    app.feedback.settingsAnswers.push_back(edited);
    app.state.runCommand(Command::Settings);
    QVERIFY(app.state.currentSettings() == edited);
    QVERIFY(app.state.settingsChanged());
    QCOMPARE(app.redraws, 1);
    QVERIFY(q(app.state.readoutText()).contains(QStringLiteral("画面ﾓｰﾄﾞ = SCREEN8")));
}

// Reconvert opens the settings dialog with the preview's stored settings under its own caption; on
// OK it converts the same source into a new preview, so the source's reference count becomes 2,
// and the current settings stay unchanged.
void ProgramStateTest::reconvertKeepsTheOldPreviewAndTheCurrentSettings() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles({app.writePicture("a.bmp")});
    const ConversionSettings current = app.state.currentSettings();
    const ConversionSettings stored = app.state.previews().slot(0).settings;

    app.state.runCommand(Command::Reconvert); // cancelled
    QCOMPARE(app.state.previews().previewCount(), 1);
    QCOMPARE(q(app.feedback.settingsRequests.at(0).caption), QStringLiteral("再変換"));
    // The dialog is filled from the preview's stored settings, not from the current ones.
    QVERIFY(app.feedback.settingsRequests.at(0).record == stored);

    ConversionSettings edited = stored;
    edited.screenMode = 2;
    app.feedback.settingsAnswers.push_back(edited);
    app.state.runCommand(Command::Reconvert);
    QCOMPARE(app.state.previews().previewCount(), 2);
    QCOMPARE(app.state.previews().currentPreview(), 1);
    QCOMPARE(app.state.previews().slot(1).settings.screenMode, std::uint32_t{2});
    // Both previews share the one source picture.
    QCOMPARE(app.state.sources().slot(0).referenceCount, 2);
    QCOMPARE(app.feedback.progressTexts.back(), app.path("a.bmp"));
    QVERIFY(app.state.currentSettings() == current);
    QVERIFY(!app.state.settingsChanged());
}

// Re-converting with output to files only writes a.SC5 and adds neither a preview nor a source
// reference.
void ProgramStateTest::reconvertToFilesOnlyLeavesPreviewsAndReferences() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles({app.writePicture("a.bmp")});
    ConversionSettings edited = app.state.previews().slot(0).settings;
    edited.outputTarget = OutputToFiles;
    app.feedback.settingsAnswers.push_back(edited);
    app.state.runCommand(Command::Reconvert);
    QCOMPARE(app.state.previews().previewCount(), 1);
    QCOMPARE(app.state.sources().slot(0).referenceCount, 1);
    QCOMPARE(AppHarness::readBytes(app.path("a.SC5")).size(), std::size_t{30375});
}

// A click in the display opens the settings dialog while there is no preview and the re-conversion
// dialog once there is one.
void ProgramStateTest::clickOpensSettingsOrReconvert() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.clickInDisplay();
    app.state.convertFiles({app.writePicture("a.bmp")});
    app.state.clickInDisplay();
    QCOMPARE(app.feedback.settingsRequests.size(), std::size_t{2});
    QCOMPARE(q(app.feedback.settingsRequests[0].caption), QStringLiteral("設定"));
    QCOMPARE(q(app.feedback.settingsRequests[1].caption), QStringLiteral("再変換"));
}

// Every listed command acts on the current preview; each row is tagged with the command's integer
// value.
void ProgramStateTest::previewCommandsNeedACurrentPreview_data() {
    QTest::addColumn<Command>("command");
    for (const Command command :
         {Command::NextPreview, Command::PreviousPreview, Command::ToggleSourceView,
          Command::ShowOriginalPicture, Command::ClearPreview, Command::ClearAllPreviews,
          Command::Save, Command::SaveAs, Command::Reconvert}) {
        // %d formats the enum's underlying value as the row's tag.
        QTest::addRow("%d", static_cast<int>(command)) << command;
    }
}

// Before any conversion each command is disabled, and running it asks nothing, prompts for
// nothing, shows nothing and redraws nothing; one conversion enables it.
void ProgramStateTest::previewCommandsNeedACurrentPreview() {
    QFETCH(Command, command);
    AppHarness app;
    app.startWith(previewOnlySettings());
    QVERIFY(!app.state.isCommandEnabled(command));
    app.state.runCommand(command);
    QVERIFY(app.feedback.questions.empty() && app.feedback.prompts.empty() &&
            app.feedback.settingsRequests.empty() && app.feedback.originalPictures.empty());
    QCOMPARE(app.redraws, 0);
    app.state.convertFiles({app.writePicture("a.bmp")});
    QVERIFY(app.state.isCommandEnabled(command));
}

// Shutdown empties the preview store and releases every held picture.
void ProgramStateTest::shutdownFreesEveryPicture() {
    AppHarness app;
    app.startWith(previewOnlySettings());
    app.state.convertFiles({app.writePicture("a.bmp"), app.writePicture("b.bmp")});
    app.state.shutdown();
    QCOMPARE(app.state.previews().previewCount(), 0);
    QCOMPARE(app.heldPictures(), 0);
}

namespace tarvelo {
// Entry point for the test runner; QTest::qExec runs every private slot and returns zero only when
// all pass.
int runProgramStateTests(int argc, char** argv) {
    ProgramStateTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace tarvelo

#include "ProgramStateTest.moc"
