/*
 * Qt Test cases for the script window and its editor, run against the recording feedback of the
 * app harnesses, so every prompt answer is queued before the call that asks and every message is
 * recorded for comparison. ScriptHarness builds and shows a window over the harness state; its
 * open and save helpers write or read files in the harness folder and push the answer before
 * calling the window's method directly. Tests that go through the ScriptMode command use
 * QtAppHarness instead and answer the modal windows from timers, because the command returns only
 * after those windows are closed. runScriptWindowTests is the entry point that the shared test
 * main calls.
 */
#include "AppTestSupport.h"

#include "app/QtDesktopFeedback.h"
#include "app/ScriptEditor.h"
#include "app/ScriptText.h"
#include "app/ScriptWindow.h"
#include "script/ScriptFile.h"
#include "script/ShiftJis.h"
#include "settings_dialog/SettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// The message each script run ends with; tests expect it once for each finished run, after any
// error message of that run.
constexpr const char* Finished = "スクリプトを終了しました。";

// Copies the bytes unchanged, so CP932 text from cp932 and raw byte strings compare directly with
// file contents.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

/// A script text (UTF-8 in the source) as CP932 bytes.
std::string cp932(std::string_view utf8) {
    // value() throws std::bad_optional_access when the text has no CP932 form, so a bad test text
    // stops the test instead of producing wrong bytes.
    return utf8ToCp932(utf8).value();
}

/// The script window on the recording prompts, shown.
struct ScriptHarness : AppHarness {
    // The base class is built before this member, so the state and feedback it is given already
    // exist; the null parent makes it a top-level window.
    ScriptWindow window{state, feedback, nullptr};
    ScriptHarness() : AppHarness(previewOnlySettings()) {
        window.show();
        // Waiting for exposure lets the geometry checks see a laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ScriptEditor& editor() const { return window.editor(); }
    QString text() const { return editor().toPlainText(); }

    /// Opens a file holding `bytes` through the open prompt.
    void open(const std::vector<std::uint8_t>& bytes, const std::string& name = "script.txt") {
        // The answer must be queued before openScript asks; with no answer queued the open prompt
        // counts as cancelled.
        writeBytes(path(name), bytes);
        feedback.openAnswers.push_back(path(name));
        window.openScript();
    }
    /// Saves through the save prompt under `name`; returns the file's bytes.
    std::vector<std::uint8_t> save(const std::string& name) {
        // Queued before saveScript for the same reason; the file is read back afterwards so the
        // test compares exact bytes.
        feedback.answers.push_back(path(name));
        window.saveScript();
        return readBytes(path(name));
    }
    std::vector<std::string> messageTexts() const { return feedback.texts(); }
};

// Flattens the bar into lines: a menu's title, then each item as two spaces, its text and object
// name, or "  -" for a separator; an action on the bar with no menu gives one unindented line of
// text and object name.
QStringList menuListing(const QMenuBar* bar) {
    QStringList lines;
    for (const QAction* top : bar->actions()) {
        if (top->menu() == nullptr) {
            lines.append(top->text() + QLatin1Char(' ') + top->objectName());
            continue;
        }
        lines.append(top->menu()->title());
        for (const QAction* item : top->menu()->actions()) {
            lines.append(item->isSeparator() ? QStringLiteral("  -")
                                             : QStringLiteral("  ") + item->text() +
                                                   QLatin1Char(' ') + item->objectName());
        }
    }
    return lines;
}

/// The editor covers the whole client area below the menu bar.
void verifyEditorFills(const ScriptWindow& window) {
    const QMenuBar* bar = window.findChild<QMenuBar*>();
    // QRect::bottom() is top + height - 1, so the editor starts one pixel lower; for a bar from 0
    // with height 22, bottom is 21 and the editor's top is 22. QTRY_COMPARE retries because a
    // resize or maximize is laid out later.
    QTRY_COMPARE(window.editor().geometry(), QRect(0, bar->geometry().bottom() + 1, window.width(),
                                                   window.height() - bar->geometry().bottom() - 1));
}

/// Drags `files` onto the editor and drops them; whether the drag and the drop were taken.
bool dropFiles(ScriptEditor& editor, const std::vector<std::string>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& file : files) {
        urls.append(QUrl::fromLocalFile(q(file)));
    }
    data.setUrls(urls);
    // The drop is sent even when the enter is refused; the result needs both to be accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so any run the drop starts has finished when this returns and
    // the caller can check its results right away.
    QApplication::sendEvent(editor.viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

/// Runs `answer` on the first modal window of type `Window` once it is up, without waiting in
/// between: what runs meanwhile (a conversion) goes on.
template <typename Window> void answerWhenUp(std::function<void(Window*)> answer) {
    // Parented to qApp so the timer outlives this call, which returns at once; the answer is
    // captured by value for the same reason.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, tries = 0]() mutable {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        // Polls every 10 ms; after 500 misses, about five seconds, it gives up and stops without
        // calling the answer.
        if (window == nullptr && ++tries < 500) {
            return;
        }
        // Stopped before the answer runs, since the answer may enter a modal loop (a run, a
        // dialog) in which the timer would fire again and answer twice.
        poll->stop();
        poll->deleteLater();
        if (window != nullptr) {
            answer(window);
        }
    });
    poll->start(10);
}

} // namespace

// Each private slot is one test that QTest::qExec runs in declaration order.
class ScriptWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsDialog111WithAnEditorFillingIt();
    void scriptModeOpensAnEmptyWindowEachTime();
    void openFollowsTheScriptFileRules();
    void saveWritesTheScriptBackByteForByte();
    void newAsksOnlyWhenThereIsText();
    void runEndsWithOneMessageAndTheCaretWhereReadingStopped();
    void bytePositionsMapToEditorCharacters();
    void droppedFilesRunTheScriptOnceEach();
    void filesDroppedWhileARunGoesOnAreRefused();
    void settingCommandEditsTheScriptRecord();
    void settingOpensTheSettingsDialogOverTheScriptWindow();
    void editorKeepsToTheLimit();
};

void ScriptWindowTest::windowIsDialog111WithAnEditorFillingIt() {
    ScriptHarness app;
    ScriptWindow& window = app.window;
    QCOMPARE(window.objectName(), QStringLiteral("dialog111"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ｽｸﾘﾌﾟﾄｳｨﾝﾄﾞｳ"));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(menuListing(window.findChild<QMenuBar*>()),
             (QStringList{QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("  新規作成(&N) action40025"),
                          QStringLiteral("  開く(&O) action40001"), QStringLiteral("  -"),
                          QStringLiteral("  保存(&S) action40009"), QStringLiteral("  -"),
                          QStringLiteral("  閉じる(&X) action40002"),
                          QStringLiteral("実行(&R) action40023")}));

    ScriptEditor& editor = app.editor();
    QCOMPARE(editor.objectName(), QStringLiteral("c1045"));
    QCOMPARE(editor.font().pixelSize(), 16);
    QCOMPARE(editor.font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
    QVERIFY(editor.font().fixedPitch());
    QCOMPARE(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(editor.acceptDrops());

    verifyEditorFills(window);
    window.resize(700, 120);
    verifyEditorFills(window);
    window.showMaximized();
    verifyEditorFills(window);

    // Escape closes nothing; "閉じる(&X)" closes without a question about the text.
    editor.setPlainText(QStringLiteral("MSG \"x\""));
    QTest::keyClick(&editor, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    // 40002 is the close item, as the menu listing above pairs it.
    window.action(40002)->trigger();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), 0);
    QVERIFY(app.feedback.questions.empty());
}

void ScriptWindowTest::scriptModeOpensAnEmptyWindowEachTime() {
    QtAppHarness app;
    QWidget main;
    // The main widget owns MainWindow messages, so the script window is expected to take it as its
    // parent.
    app.feedback.setOwnerWindow(MessageOwner::MainWindow, &main);
    main.show();
    for (int opening = 0; opening < 2; ++opening) {
        ScriptWindow* seen = nullptr;
        QWidget* owner = nullptr;
        QString textAtOpening;
        // Queued before runCommand, which enters the window's modal loop; the zero timer fires
        // inside it and polls up to 100 times at 20 ms for the modal widget.
        QTimer::singleShot(0, qApp, [&] {
            for (int wait = 0; wait < 100 && QApplication::activeModalWidget() == nullptr; ++wait) {
                QTest::qWait(20);
            }
            QWidget* modal = QApplication::activeModalWidget();
            seen = qobject_cast<ScriptWindow*>(modal);
            if (seen != nullptr) {
                owner = seen->parentWidget();
                textAtOpening = seen->editor().toPlainText();
                // Text is typed before closing so the second opening shows whether a fresh window
                // starts empty instead of keeping it.
                seen->editor().setPlainText(QStringLiteral("SCREEN 8"));
            }
            if (modal != nullptr) {
                modal->close();
            }
        });
        app.state.runCommand(Command::ScriptMode);
        QVERIFY(seen != nullptr);
        QCOMPARE(owner, &main);
        QVERIFY(textAtOpening.isEmpty());
    }
}

void ScriptWindowTest::openFollowsTheScriptFileRules() {
    const std::string forty(40000, 'A');
    struct Case {
        const char* name;
        std::string bytes;
        QString shown; // null: refused, the editor keeps its text
        std::string message;
    };
    // Refused cases carry a null shown text; the expectation then becomes the prefilled "kept",
    // and exactly one message must appear.
    const Case cases[] = {
        {"tabs, line breaks and Japanese",
         cp932("SCREEN\t5\r\nMSG \"画像ｶﾅ\"\r\n"),
         QStringLiteral("SCREEN\t5\nMSG \"画像ｶﾅ\"\n"),
         {}},
        {"form feed", std::string("SCREEN 5\x0C"), {}, "異常なファイルです。読み込めません。"},
        {"NUL ends the text", std::string("SCREEN 5\0\x0C", 10), QStringLiteral("SCREEN 5"), {}},
        {"40,000 bytes", forty, QString(29999, QLatin1Char('A')), {}},
        {"a byte that is no character",
         "SCREEN 5\r\nMSG \"\x85\x40\"",
         {},
         "2 行目に Shift-JIS の文字でないバイトがあります。読み込めません。"},
    };
    for (const Case& c : cases) {
        ScriptHarness app;
        // Prefilled so that a refusal shows as unchanged text.
        app.editor().setPlainText(QStringLiteral("kept"));
        app.open(bytesOf(c.bytes));
        const QString expected = c.shown.isNull() ? QStringLiteral("kept") : c.shown;
        QVERIFY2(app.text() == expected, c.name);
        QVERIFY2(app.messageTexts() == (c.message.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.message}),
                 c.name);
    }

    ScriptHarness app;
    // No answer is queued, so the prompt is cancelled and only its contents are checked.
    app.window.openScript(); // cancelled
    QCOMPARE(app.feedback.openPrompts.size(), std::size_t{1});
    const auto& prompt = app.feedback.openPrompts[0];
    QCOMPARE(q(prompt.title), QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ読み込み"));
    QCOMPARE(prompt.filters.size(), std::size_t{1});
    QCOMPARE(q(prompt.filters[0].description), QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.TXT)"));
    QCOMPARE(q(prompt.filters[0].patterns), QStringLiteral("*.TXT"));
    QCOMPARE(prompt.owner, MessageOwner::ScriptWindow);
    // The prompt does not require an existing file, so a missing name reaches the window, which
    // reports the failed open itself.
    QVERIFY(!prompt.mustExist);
    app.feedback.openAnswers.push_back(app.path("missing.txt"));
    app.window.openScript();
    QCOMPARE(app.messageTexts(), std::vector<std::string>{"ファイルが開けません。"});
    QCOMPARE(app.feedback.messages[0].owner, MessageOwner::ScriptWindow);
}

void ScriptWindowTest::saveWritesTheScriptBackByteForByte() {
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"CP932, CR LF", cp932("; 変換\r\nSETFILENAME \"ｶﾅ.BMP\"\r\nCONVERT\r\n")},
        {"CP932, LF", cp932("SCREEN 8\nMSG \"終\"")},
        {"UTF-8", "; 変換\nMSG \"画像\"\n"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF; 変換\r\nMSG \"画像\"\r\n"},
    };
    // Each file is opened and saved back; identical bytes show the window keeps the encoding, line
    // break and byte-order mark it read.
    for (const auto& file : files) {
        ScriptHarness app;
        app.open(bytesOf(file.bytes));
        QVERIFY2(app.save("saved.txt") == bytesOf(file.bytes), file.name);
        QVERIFY2(app.messageTexts().empty(), file.name);
    }

    ScriptHarness app;
    app.window.saveScript(); // empty: nothing asked, nothing written
    QVERIFY(app.feedback.prompts.empty());
    // A script typed here is written in CP932 with CR LF line breaks.
    app.editor().setPlainText(QStringLiteral("MSG \"画像\"\nCONVERT"));
    // The editor's LF becomes CR LF and the text is written as CP932.
    QVERIFY(app.save("typed.txt") == bytesOf(cp932("MSG \"画像\"\r\nCONVERT")));
    QCOMPARE(app.feedback.prompts.size(), std::size_t{1});
    // The save prompt has an empty title, unlike the open prompt.
    QCOMPARE(q(app.feedback.prompts[0].title), QString());
    QCOMPARE(q(app.feedback.prompts[0].filters.at(0).description),
             QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.TXT)"));
    QCOMPARE(app.feedback.prompts[0].owner, MessageOwner::ScriptWindow);
    // The subfolder does not exist, so the write fails with the same message as a failed open.
    app.save("no-folder/typed.txt");
    QCOMPARE(app.messageTexts(), std::vector<std::string>{"ファイルが開けません。"});
}

void ScriptWindowTest::newAsksOnlyWhenThereIsText() {
    ScriptHarness app;
    // An empty editor clears without asking.
    app.window.newScript();
    QVERIFY(app.feedback.questions.empty());
    app.editor().setPlainText(QStringLiteral("SCREEN 8"));
    // No yes/no answer is queued, which counts as No, so the text stays.
    app.window.newScript(); // No
    QCOMPARE(app.text(), QStringLiteral("SCREEN 8"));
    QCOMPARE(app.feedback.questions.size(), std::size_t{1});
    QCOMPARE(q(app.feedback.questions[0].text),
             QStringLiteral("編集中のスクリプトがクリアされます。よろしいですか？"));
    QCOMPARE(q(app.feedback.questions[0].caption), QStringLiteral("Warning"));
    QCOMPARE(app.feedback.questions[0].owner, MessageOwner::ScriptWindow);
    // The next question is answered Yes and the text is cleared.
    app.feedback.yesNoAnswers.push_back(true);
    app.window.newScript();
    QVERIFY(app.text().isEmpty());
}

void ScriptWindowTest::runEndsWithOneMessageAndTheCaretWhereReadingStopped() {
    ScriptHarness app;
    // 40023 is the run entry on the bar; an empty script still ends with one message, captioned
    // "Error" and owned by no window.
    app.window.action(40023)->trigger();
    QCOMPARE(app.messageTexts(), std::vector<std::string>{Finished});
    QCOMPARE(q(app.feedback.messages[0].caption), QStringLiteral("Error"));
    QCOMPARE(app.feedback.messages[0].owner, MessageOwner::None);

    // Typed, so each line break is two bytes; each Japanese character too, but one place in
    // the editor.
    app.editor().setPlainText(QStringLiteral("画面モード 5\n不正な命令 x\nSCREEN 8"));
    app.window.runEditorScript();
    QCOMPARE(app.messageTexts(),
             (std::vector<std::string>{Finished, "文法が不正です。", Finished}));
    // The earlier Finished stays recorded; this run adds the syntax error, then its own Finished.
    QCOMPARE(app.editor().textCursor().position(), 13); // right after the bad word
    QVERIFY(!app.editor().textCursor().hasSelection());
}

void ScriptWindowTest::bytePositionsMapToEditorCharacters() {
    const struct {
        std::string script;
        std::size_t byte;
        int character;
    } cases[] = {
        {"AB\r\nC", 4, 3},       {"AB\r\nC", 3, 2}, // inside CR LF: before it
        {"AB\nC", 3, 3},         {"AB\rC", 3, 3},
        {cp932("画面 X"), 4, 2}, {cp932("画面 X"), 3, 1}, // inside a character: before it
        {cp932("ｶﾅ X"), 2, 2},   {"AB", 10, 2},
    };
    for (const auto& c : cases) {
        // CR LF is one editor character, so byte 4 of "AB\r\nC" is character 3; a byte inside CR
        // LF or inside a two-byte character maps to the position before it; half-width kana are
        // one byte each; a byte past the end gives the text's length.
        QCOMPARE(editorPosition(c.script, c.byte), c.character);
    }
    // The first line break found decides the kind; a text with none counts as CR LF.
    QCOMPARE(lineBreakOf("A\r\nB\nC"), LineBreak::CrLf);
    QCOMPARE(lineBreakOf("A\nB\r\nC"), LineBreak::Lf);
    QCOMPARE(lineBreakOf("A\rB"), LineBreak::Cr);
    QCOMPARE(lineBreakOf("AB"), LineBreak::CrLf);
}

void ScriptWindowTest::droppedFilesRunTheScriptOnceEach() {
    ScriptHarness app;
    const std::string notAPicture = app.path("notes.txt");
    AppHarness::writeBytes(notAPicture, bytesOf("not a picture"));
    const std::vector<std::string> files{notAPicture, app.writePicture("a.bmp"),
                                         app.writePicture("b.bmp")};
    app.editor().setPlainText(QStringLiteral("CONVERT"));

    // What the drop's own box names whenever a CONVERT opens the box of its conversion.
    std::vector<std::string> dropBoxTexts;
    // Reads the drop's own progress box label each time a conversion opens its box, to show that
    // box names the file being run.
    app.feedback.onOpenProgressBox = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("dialog105") && widget->isVisible()) {
                dropBoxTexts.push_back(
                    widget->findChild<QLabel*>(QStringLiteral("c1020"))->text().toStdString());
            }
        }
    };
    QVERIFY(dropFiles(app.editor(), files));

    // One run per file, each converting its own file, the first failure stopping nothing.
    QCOMPARE(app.feedback.progressTexts, files);
    QCOMPARE(dropBoxTexts, files);
    QCOMPARE(app.state.previews().previewCount(), 2);
    // The failed load gives its message without stopping the later files; the whole drop ends with
    // a single Finished.
    QCOMPARE(app.messageTexts(), (std::vector<std::string>{SourceLoadFailedMessage, Finished}));
    QCOMPARE(app.text(), QStringLiteral("CONVERT")); // nothing inserted
    // The drop's box is gone once the drop returns.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY(!(widget->objectName() == QStringLiteral("dialog105") && widget->isVisible()));
    }

    // A name a script cannot hold in Shift-JIS is not run under another name; the rest are.
    app.feedback.messages.clear();
    const std::string umlaut = app.writePicture("gr\u00FCn.bmp");
    // The name that cannot become Shift-JIS gets a message and is skipped; the other file still
    // runs, adding a third preview.
    app.window.runForFiles({q(umlaut), q(files[1])});
    QCOMPARE(app.messageTexts(),
             (std::vector<std::string>{umlaut + " のファイル名は Shift-JIS に変換できません。",
                                       Finished}));
    QCOMPARE(app.state.previews().previewCount(), 3);
}

void ScriptWindowTest::filesDroppedWhileARunGoesOnAreRefused() {
    // The progress boxes of a run let other programs' drops through; one arriving then would
    // start a run inside the run.
    ScriptHarness app;
    const std::string first = app.writePicture("first.bmp");
    const std::string late = app.writePicture("late.bmp");
    app.editor().setPlainText(QStringLiteral("CONVERT"));
    std::vector<bool> lateDropTaken;
    bool dropping = false; // a box opened by a run of the late drop itself, had it been taken
    // The flag keeps a taken late drop from recursing: its own run would open a box and call this
    // hook again.
    app.feedback.onOpenProgressBox = [&] {
        if (!dropping) {
            dropping = true;
            lateDropTaken.push_back(dropFiles(app.editor(), {late}));
            dropping = false;
        }
    };
    // The refusal is checked twice, during a drop-style run and during an editor run.
    app.window.runForFiles({q(first)});
    app.editor().setPlainText(QStringLiteral("SETFILENAME \"first.bmp\"\nCONVERT"));
    // A name of at most 31 bytes: the picture is found in the current folder.
    const QString folderBefore = QDir::currentPath();
    // The short name is looked up in the current folder, which is restored afterwards so later
    // tests are not affected.
    QDir::setCurrent(app.folder.path());
    app.window.runEditorScript();
    QDir::setCurrent(folderBefore);

    QCOMPARE(lateDropTaken, (std::vector<bool>{false, false}));
    QCOMPARE(app.feedback.progressTexts, (std::vector<std::string>{first, "first.bmp"}));
    QCOMPARE(app.messageTexts(), (std::vector<std::string>{Finished, Finished}));
    QCOMPARE(app.state.previews().previewCount(), 2);
    // After the run the window takes files again.
    app.feedback.onOpenProgressBox = nullptr;
    app.editor().setPlainText(QStringLiteral("CONVERT"));
    // The drop is taken again once no run goes on, and adds a third preview.
    QVERIFY(dropFiles(app.editor(), {late}));
    QCOMPARE(app.state.previews().previewCount(), 3);
}

void ScriptWindowTest::settingCommandEditsTheScriptRecord() {
    ScriptHarness app;
    const std::string picture = app.writePicture("a.bmp");
    app.editor().setPlainText(QStringLiteral("設定画面表示\nCONVERT"));
    ConversionSettings edited = app.state.currentSettings();
    edited.screenMode = 2;
    // The first dialog is cancelled and the run still converts with the unchanged record; the
    // second is answered with screen mode 2.
    app.feedback.settingsAnswers = {std::nullopt, edited};
    app.window.runForFiles({q(picture)}); // cancelled: the run goes on
    app.window.runForFiles({q(picture)}); // OK: the conversion takes the edited record

    QCOMPARE(app.feedback.settingsRequests.size(), std::size_t{2});
    for (const auto& request : app.feedback.settingsRequests) {
        QCOMPARE(q(request.caption), QStringLiteral("変換設定(ｽｸﾘﾌﾟﾄﾓｰﾄﾞ)"));
        QCOMPARE(request.owner, MessageOwner::ScriptWindow);
        // Both requests carry the record equal to the current settings, as each run starts from
        // it.
        QVERIFY(request.record == app.state.currentSettings());
    }
    QCOMPARE(app.state.previews().previewCount(), 2);
    QCOMPARE(app.state.previews().slot(0).settings.screenMode,
             app.state.currentSettings().screenMode);
    QCOMPARE(app.state.previews().slot(1).settings.screenMode, 2u);
    // The edit reaches only the second preview; the current settings stay as they were and are not
    // marked changed.
    QVERIFY(app.state.currentSettings().screenMode != 2u);
    QVERIFY(!app.state.settingsChanged());
}

void ScriptWindowTest::settingOpensTheSettingsDialogOverTheScriptWindow() {
    // The whole road: Script mode opens the window, whose run opens the settings dialog over it.
    QtAppHarness app;
    QWidget main;
    app.feedback.setOwnerWindow(MessageOwner::MainWindow, &main);
    main.show();
    const std::string picture = app.files.writePicture("a.bmp");

    // Only what was seen while the windows were up: they are gone when the command returns.
    bool scriptWindowOpened = false;
    QString caption;
    bool ownedByScriptWindow = false;
    QString screenModeShown;
    QString finished;
    // Each answer queues the next poll before the call that opens the next modal window, because
    // that call blocks until the window is answered.
    answerWhenUp<ScriptWindow>([&](ScriptWindow* window) {
        scriptWindowOpened = true;
        window->editor().setPlainText(QStringLiteral("SCREEN 8\n設定画面表示\nCONVERT"));
        // This runs during runForFiles below, while the outer answer is still on the stack, so its
        // references to window and the locals stay valid.
        answerWhenUp<SettingsDialog>([&](SettingsDialog* dialog) {
            caption = dialog->windowTitle();
            ownedByScriptWindow = dialog->parentWidget() == window;
            auto* modes = dialog->findChild<QComboBox*>(QStringLiteral("c1024"));
            screenModeShown = modes->currentText();
            modes->setCurrentIndex(2);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user
            // choice would.
            emit modes->activated(2);
            answerWhenUp<QMessageBox>([&](QMessageBox* box) {
                finished = box->text();
                box->accept();
            });
            // The message box poll is already queued, since OK lets the conversion go on to its
            // Finished box.
            dialog->findChild<QPushButton*>(QStringLiteral("c1"))->click();
        });
        window->runForFiles({q(picture)});
        window->close();
    });
    app.state.runCommand(Command::ScriptMode);

    QVERIFY(scriptWindowOpened);
    QCOMPARE(caption, QStringLiteral("変換設定(ｽｸﾘﾌﾟﾄﾓｰﾄﾞ)"));
    QVERIFY(ownedByScriptWindow);
    // The script's SCREEN 8 set the script record before the dialog opened, so the dialog shows it
    // rather than the current settings.
    QCOMPARE(screenModeShown, QStringLiteral("SCREEN8")); // the script's record, not the current
    QCOMPARE(finished, QStringLiteral("スクリプトを終了しました。"));
    QCOMPARE(app.state.previews().previewCount(), 1);
    QCOMPARE(app.state.previews().slot(0).settings.screenMode, 2u);
    QCOMPARE(app.state.currentSettings().screenMode, 0u);
}

void ScriptWindowTest::editorKeepsToTheLimit() {
    ScriptHarness app;
    ScriptEditor& editor = app.editor();
    // One byte below the limit: of the typed "BC" only B fits, so the size reaches the limit
    // exactly.
    editor.setScriptText(std::string(ScriptTextLimit - 1, 'A'));
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QStringLiteral("BC"));
    QCOMPARE(editor.scriptBytes().size(), ScriptTextLimit);
    QVERIFY(app.text().endsWith(QStringLiteral("AB")));
    // Refused, since CR LF would add two bytes beyond the limit.
    QTest::keyClick(&editor, Qt::Key_Return); // a line break would be two bytes more
    QCOMPARE(editor.scriptBytes().size(), ScriptTextLimit);

    // A paste keeps what fits, and one undo takes the whole paste back.
    editor.setPlainText(QStringLiteral("SCREEN 8\n"));
    editor.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(QString(20000, QChar(0x3042))); // "あ", two bytes each
    editor.paste();
    // The text before is ten bytes (CR LF counts two) and each kept character is two, so the paste
    // stops one byte short of the limit rather than splitting a character.
    QCOMPARE(editor.scriptBytes().size(), ScriptTextLimit - 1);
    // One undo takes back the whole cut paste.
    editor.undo();
    QCOMPARE(app.text(), QStringLiteral("SCREEN 8\n"));

    // Characters a script cannot hold are left out.
    editor.clearScript();
    // The accented letter and the emoji have no CP932 form and are dropped; the kanji stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("MSG \"a\u00E9b\U0001F600c画\""));
    editor.paste();
    QCOMPARE(app.text(), QStringLiteral("MSG \"abc画\""));
    // A typed character without a CP932 form is refused as well.
    QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_Eacute, QStringLiteral("\u00E9"),
                        Qt::NoModifier);
    QCOMPARE(app.text(), QStringLiteral("MSG \"abc画\""));
}

namespace tarvelo {
// Called by the shared test main; qExec runs this object's slots with the command-line arguments.
int runScriptWindowTests(int argc, char** argv) {
    ScriptWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace tarvelo

#include "ScriptWindowTest.moc"
