// Running the settings dialog: how a run ends, and settings files saved and loaded from it
// while the caller's record stays untouched.

#include "settings_dialog/DialogHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tarvelo {

namespace {

using testing::RecordingFeedback;

// Returns the modal widget Qt reports as active, or null when none is active or it is not a
// SettingsDialog. This is how a callback queued before runSettingsDialog reaches the dialog that
// the call opened.
SettingsDialog* runningDialog() {
    return qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
}

// Controls are found by object name "c" plus the numeric id, so id 1024 is "c1024".
// setCurrentIndex alone emits currentIndexChanged but not activated, so activated is emitted here
// by hand, as a user's pick would do.
void choose(SettingsDialog& dialog, int id, int position) {
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("c%1").arg(id));
    list->setCurrentIndex(position);
    emit list->activated(position);
}

// Uses the same naming as choose. The tests use 1 as OK, 2 as Cancel, 3 as save and 4 as load.
void click(SettingsDialog& dialog, int id) {
    dialog.findChild<QPushButton*>(QStringLiteral("c%1").arg(id))->click();
}

// A file that cannot be opened yields an empty array, so a file that was never written compares as
// empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the serialized record into a QByteArray so that it compares byte for byte with fileBytes
// of a saved file.
QByteArray recordBytes(const ConversionSettings& settings) {
    const SettingsBytes bytes = settingsToBytes(settings);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

/// Runs the dialog on `record`; `act` operates the running dialog and ends it.
std::optional<ConversionSettings> runWith(const ConversionSettings& record,
                                          RecordingFeedback& prompts,
                                          std::function<void(SettingsDialog&)> act) {
    // The chooser lives on this frame, so it outlasts the blocking runSettingsDialog call that
    // borrows it.
    testing::FakeColourChooser chooser;
    bool acted = false;
    // The zero-delay timer must be queued before runSettingsDialog, because that call blocks. The
    // timer fires once the dialog's modal loop processes events, so act runs on a dialog that is
    // already showing.
    QTimer::singleShot(0, [&] {
        SettingsDialog* dialog = runningDialog();
        // If no SettingsDialog is active when the timer fires, act is never called, and acted
        // stays false so the warning below reports it.
        if (dialog == nullptr) {
            return;
        }
        acted = true;
        act(*dialog);
    });
    // The string passed here becomes the window title, which endsWithOkOrCancel checks. The result
    // is empty when the run ends by anything but acceptance.
    auto result = runSettingsDialog(nullptr, record, QStringLiteral("再変換"), prompts, &chooser);
    // This only warns and does not fail, so the calling test's own checks decide the outcome.
    if (!acted) {
        qWarning("the dialog did not run");
    }
    return result;
}

/// A record unlike the defaults in every list and in the palette.
ConversionSettings distinctRecord() {
    // Starts from the defaults and changes each field, so a control that ignores a loaded value
    // keeps showing its default and the test catches it.
    ConversionSettings record;
    record.screenMode = 1;
    record.outputTarget = 2;
    record.ditherPattern = 7;
    record.paletteOutput = 3;
    record.colorPrecision = 2;
    record.ditherCombine = 1;
    record.naturalImageAlgorithm = 4;
    record.zeroMode = 1;
    record.zeroX = 12;
    // Entry 0's red 5 and blue 6 come back later as the label "R=5" and slider 1008 at 6.
    record.palette[0] = {.green = 3, .red = 5, .blue = 6};
    record.paletteEntryMode[0] = 2;
    // Shown later on slider 1018 as 44.
    record.cutOffError = 44;
    return record;
}

} // namespace

// Qt Test runs each private slot as a test case. All of them share m_folder, a temporary directory
// that QTemporaryDir removes when the object is destroyed.
class RunDialogTest : public QObject {
    Q_OBJECT

private slots:
    void endsWithOkOrCancel();
    void saveWritesTheWorkingCopy();
    void loadRefreshesEveryControl();
    void failedLoadKeepsTheEdits();
    void cancelAfterLoadAndSaveLeavesTheRecord();

private:
    QTemporaryDir m_folder;
};

// Each ending runs a real dialog on a default record and first picks position 2 in list 1024. An
// accepted run must therefore return screenMode 2, which shows that edits reach the result.
// Cancel, Escape and closing the window must return nothing.
void RunDialogTest::endsWithOkOrCancel() {
    const struct {
        const char* ending;
        std::function<void(SettingsDialog&)> end;
        bool accepted;
    } cases[] = {
        {"OK", [](SettingsDialog& d) { click(d, 1); }, true},
        {"Enter",
         [](SettingsDialog& d) {
             // Enter is sent to the focused child, or to the dialog itself when nothing has focus,
             // so the key reaches whatever would receive it for a user.
             QWidget* focus = d.focusWidget() != nullptr ? d.focusWidget() : &d;
             QTest::keyClick(focus, Qt::Key_Return);
         },
         true},
        {"Cancel", [](SettingsDialog& d) { click(d, 2); }, false},
        {"Escape", [](SettingsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"close box", [](SettingsDialog& d) { d.close(); }, false},
    };
    for (const auto& c : cases) {
        // A fresh default record for each case keeps the runs independent.
        const ConversionSettings record;
        RecordingFeedback prompts;
        QString title;
        const auto result = runWith(record, prompts, [&](SettingsDialog& dialog) {
            title = dialog.windowTitle();
            choose(dialog, 1024, 2);
            c.end(dialog);
        });
        QCOMPARE(title, QStringLiteral("再変換"));
        QVERIFY2(result.has_value() == c.accepted, c.ending);
        if (result) {
            QCOMPARE(result->screenMode, 2u);
        }
    }
}

// Works on a harness dialog without a modal run. The list and slider edits are followed by a save,
// and the file must hold exactly the serialized working copy. The cut-off of 77 shows that the
// slider edit was included.
void RunDialogTest::saveWritesTheWorkingCopy() {
    testing::DialogHarness harness;
    harness.choose(1024, 1);
    harness.find<QSlider>(1018)->setValue(77);

    // A name typed without an extension is used as it is.
    const QString path = m_folder.filePath(QStringLiteral("edited"));
    // Each save prompt takes the next queued answer, and this one supplies a path without an
    // extension.
    harness.prompts.answers.push_back(path.toStdString());
    harness.find<QPushButton>(3)->click();
    QCOMPARE(fileBytes(path), recordBytes(harness.settings()));
    QCOMPARE(harness.settings().cutOffError, 77u);
    const auto& prompt = harness.prompts.prompts.at(0);
    QVERIFY(prompt.owner == MessageOwner::SettingsDialog);
    QVERIFY(prompt.title.empty());
    QCOMPARE(prompt.filters.size(), std::size_t{1});
    QCOMPARE(prompt.filters[0].description, std::string("Tarvelo設定ﾌｧｲﾙ(*.TVL)"));
    QCOMPARE(prompt.filters[0].patterns, std::string("*.TVL"));

    // Cancelled: nothing written, nothing said. A file that cannot be written is said.
    harness.find<QPushButton>(3)->click();
    // The subfolder does not exist inside the temporary directory, so writing this path fails.
    const QString unwritable = m_folder.filePath(QStringLiteral("missing/folder.TVL"));
    harness.prompts.answers.push_back(unwritable.toStdString());
    harness.find<QPushButton>(3)->click();
    // There are three prompts, one for each click including the cancelled one, but only the failed
    // write produced a message.
    QCOMPARE(harness.prompts.prompts.size(), std::size_t{3});
    QCOMPARE(harness.prompts.messages.size(), std::size_t{1});
    QCOMPARE(harness.prompts.messages[0].text, std::string("書き込みに失敗しました。"));
    QCOMPARE(harness.prompts.messages[0].caption, std::string("Error"));
    QVERIFY(harness.dialog.isVisible()); // the dialog keeps running
}

// Saves distinctRecord to a file, then loads it into a dialog whose state differs from it in every
// list, the palette and the selected entry.
void RunDialogTest::loadRefreshesEveryControl() {
    const ConversionSettings record = distinctRecord();
    const QString path = m_folder.filePath(QStringLiteral("distinct.TVL"));
    QVERIFY(saveSettingsFile(record, path.toStdString()));

    testing::DialogHarness harness;
    // Entry 4 selected before the load; the load selects entry 0 again.
    const QImage& swatches = harness.dialog.swatchImage();
    // The click lands 9/16 of the swatch image's width along the top row of the swatch frame,
    // which the test expects to select entry 4.
    QTest::mouseClick(harness.find<QWidget>(1013), Qt::LeftButton, {},
                      harness.find<QFrame>(1013)->contentsRect().topLeft() +
                          QPoint(swatches.width() * 9 / 16, 1));
    QCOMPARE(harness.dialog.selectedEntry(), 4);
    std::vector<int> counts;
    // Item counts are taken before loading so that they can be compared after it.
    for (const int id : {1024, 1022, 1026, 1028, 1029, 1032, 1033, 1030, 1038}) {
        counts.push_back(harness.find<QComboBox>(id)->count());
    }

    // Loading twice shows that a second load does not append the list items again. The counts
    // compared below would grow if it did.
    for (int load = 0; load < 2; ++load) {
        harness.prompts.openAnswers.push_back(path.toStdString());
        harness.find<QPushButton>(4)->click();
    }
    // The working copy must equal the file's record, and the palette selection must return to
    // entry 0.
    QVERIFY(harness.settings() == record);
    QCOMPARE(harness.dialog.selectedEntry(), 0);
    const auto& prompt = harness.prompts.openPrompts.at(0);
    QVERIFY(prompt.owner == MessageOwner::SettingsDialog);
    QCOMPARE(prompt.title, std::string("ファイルを開く"));
    QVERIFY(prompt.mustExist);
    QCOMPARE(prompt.filters.at(0).description, std::string("Tarvelo設定ﾌｧｲﾙ(*.TVL)"));

    // Each list holds its items once and shows the file's value.
    const struct {
        int id;
        int position;
    } selections[] = {{1024, 1}, {1022, 3}, {1026, 4}, {1028, 7}, {1029, 1},
                      {1032, 2}, {1033, 1}, {1030, 2}, {1038, 1}};
    std::size_t index = 0;
    for (const auto& list : selections) {
        const QComboBox* control = harness.find<QComboBox>(list.id);
        QCOMPARE(control->count(), counts[index++]);
        QCOMPARE(control->currentIndex(), list.position);
    }
    // The entry label shows entry 0, and the red label, the blue slider and the cut-off slider
    // show the loaded values.
    QCOMPARE(harness.find<QLabel>(1009)->text(), QStringLiteral("COLOR=0"));
    QCOMPARE(harness.find<QLabel>(1014)->text(), QStringLiteral("R=5"));
    QCOMPARE(harness.find<QSlider>(1008)->value(), 6);
    QCOMPARE(harness.find<QSlider>(1018)->value(), 44);
    // The colour button is enabled because the loaded record combines zeroMode 1 with screenMode
    // 1, which zeroingControlsFollowZeroMode lists as enabling it.
    QVERIFY(harness.find<QWidget>(1037)->isEnabled()); // zeroing by colour
    // The options line is rebuilt from the loaded record and is not left at its earlier text.
    QVERIFY(harness.dialog.findChild<QLineEdit*>(QStringLiteral("cOptions"))
                ->text()
                .startsWith(QStringLiteral("tarvelo-cli --mode 7 ")));
    // A successful load shows no message.
    QVERIFY(harness.prompts.messages.empty());
}

// Position 2 is chosen first, so a load that wrongly reset anything would show a different screen
// mode.
void RunDialogTest::failedLoadKeepsTheEdits() {
    testing::DialogHarness harness;
    harness.choose(1024, 2);
    const std::string missing = m_folder.filePath(QStringLiteral("gone.TVL")).toStdString();
    harness.prompts.openAnswers.push_back(missing);
    harness.find<QPushButton>(4)->click();
    // Both the working copy and the list still show the edit after the failed load.
    QCOMPARE(harness.settings().screenMode, 2u);
    QCOMPARE(harness.find<QComboBox>(1024)->currentIndex(), 2);
    QCOMPARE(harness.prompts.messages.size(), std::size_t{1});
    // The message is the path followed by the failure text.
    QCOMPARE(harness.prompts.messages[0].text, missing + " の読み込みに失敗しました。");

    // A cancelled prompt changes nothing either.
    harness.find<QPushButton>(4)->click();
    QCOMPARE(harness.settings().screenMode, 2u);
}

// A real run edits a caller record whose ditherPattern is 5. It loads distinctRecord, picks dither
// position 3, saves and then cancels.
void RunDialogTest::cancelAfterLoadAndSaveLeavesTheRecord() {
    const QString loadPath = m_folder.filePath(QStringLiteral("to-load.TVL"));
    const QString savePath = m_folder.filePath(QStringLiteral("saved.TVL"));
    QVERIFY(saveSettingsFile(distinctRecord(), loadPath.toStdString()));

    ConversionSettings callers;
    callers.ditherPattern = 5;
    const ConversionSettings before = callers;
    RecordingFeedback prompts;
    // Queued before the run: the load prompt takes openAnswers and the save prompt takes answers.
    prompts.openAnswers.push_back(loadPath.toStdString());
    prompts.answers.push_back(savePath.toStdString());
    const auto result = runWith(callers, prompts, [](SettingsDialog& dialog) {
        click(dialog, 4);
        choose(dialog, 1028, 3);
        click(dialog, 3);
        click(dialog, 2);
    });
    // Cancelling returns nothing, and the caller's record still equals its copy from before the
    // run.
    QVERIFY(!result);
    QVERIFY(callers == before);
    // The saved file holds the loaded record plus the later dither edit, which shows the save
    // wrote the working copy as it stood at that moment.
    ConversionSettings expected = distinctRecord();
    expected.ditherPattern = 3;
    QCOMPARE(fileBytes(savePath), recordBytes(expected));
}

// qExec returns 0 only when no test case of the class failed.
int runRunDialogTests(int argc, char** argv) {
    RunDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tarvelo

#include "RunDialogTest.moc"
