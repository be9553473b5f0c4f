#include "app/ScriptWindow.h"

#include "app/DesktopFeedback.h"
#include "app/ProgramState.h"
#include "app/ScriptEditor.h"
#include "app/SmallDialogs.h"
#include "resources/Resources.h"
#include "script/ScriptInterpreter.h"
#include "script/ShiftJis.h"
#include "settings_dialog/DialogUnits.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace tarvelo {

namespace {

// Texts of the window's questions, titles and messages (UTF-8, translated where they are shown).
constexpr const char* ClearQuestion =
    QT_TRANSLATE_NOOP("Messages", "編集中のスクリプトがクリアされます。よろしいですか？");
constexpr const char* OpenTitle = QT_TRANSLATE_NOOP("Messages", "ｽｸﾘﾌﾟﾄﾌｧｲﾙ読み込み");
constexpr const char* ScriptFilterName = QT_TRANSLATE_NOOP("Messages", "ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.TXT)");
constexpr const char* FinishedMessage = QT_TRANSLATE_NOOP("Messages", "スクリプトを終了しました。");
constexpr const char* WarningCaption = "Warning";
constexpr const char* ErrorCaption = "Error";

constexpr int NewCommand = 40025;
constexpr int OpenCommand = 40001;
constexpr int SaveCommand = 40009;
constexpr int CloseCommand = 40002;
constexpr int RunCommand = 40023;

/// The window's size as first shown, in dialog units, menu bar not counted.
constexpr int InitialWidth = 246;
constexpr int InitialHeight = 217;

std::vector<FileFilter> scriptFilters() {
    return {{ScriptFilterName, "*.TXT"}};
}

/// What a run started from this window uses besides the conversion services: the settings
/// dialog owned by the script window, and the progress box each `CONVERT` opens, whose bar the
/// conversion moves.
class WindowScriptHost : public ScriptHost {
public:
    explicit WindowScriptHost(DesktopFeedback& feedback) : m_feedback(feedback) {}

    bool editSettings(ConversionSettings& workingCopy, std::string_view caption) override {
        const std::optional<ConversionSettings> edited =
            m_feedback.editSettings(workingCopy, caption, MessageOwner::ScriptWindow);
        if (!edited) {
            return false;
        }
        workingCopy = *edited;
        return true;
    }
    void openProgressBox(std::string_view text) override { m_feedback.openProgressBox(text); }
    void closeProgressBox() override { m_feedback.closeProgressBox(); }

private:
    DesktopFeedback& m_feedback;
};

/// A dropped file's path as a script's source name (CP932), or nothing when the name has no
/// CP932 form that leads back to the same file.
std::optional<std::string> sourceNameOf(const QString& path) {
    const std::string fileSystemPath = QFile::encodeName(path).toStdString();
    std::optional<std::string> name = utf8ToCp932(fileSystemPath);
    if (!name || cp932PathToFileSystem(*name) != fileSystemPath) {
        return std::nullopt;
    }
    return name;
}

} // namespace

// A run lets the progress boxes repaint, and with them the drops of other programs through:
// a drop then must not start a run inside the run, sharing its conversion and progress box.
class ScriptWindow::RunningScope {
public:
    explicit RunningScope(ScriptWindow& window) : m_window(window) { set(true); }
    ~RunningScope() { set(false); }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    void set(bool running) {
        m_window.m_running = running;
        m_window.m_editor->setTakingFiles(!running);
    }
    ScriptWindow& m_window;
};

ScriptWindow::ScriptWindow(ProgramState& state, DesktopFeedback& feedback, QWidget* owner)
    : QDialog(owner), m_state(state), m_feedback(feedback) {
    setObjectName(QStringLiteral("dialog111"));
    setWindowTitle(tr("ｽｸﾘﾌﾟﾄｳｨﾝﾄﾞｳ"));
    // A sizable window with minimise and maximise boxes, modal over its owner while it runs.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    QIcon icon;
    for (const QString& file : scriptIconPaths()) {
        icon.addFile(file);
    }
    setWindowIcon(icon);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_editor = new ScriptEditor(this);
    layout->addWidget(m_editor);
    buildMenu();

    const DialogUnits units(dialogFont());
    const int width = units.x(InitialWidth);
    resize(width, units.y(InitialHeight) + layout->menuBar()->heightForWidth(width));
    connect(m_editor, &ScriptEditor::filesDropped, this, &ScriptWindow::runForFiles);
}

void ScriptWindow::buildMenu() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    auto add = [this](QWidget* menu, int command, const QString& text,
                      void (ScriptWindow::*run)()) {
        auto* action = new QAction(text, menu);
        action->setObjectName(QStringLiteral("action%1").arg(command));
        connect(action, &QAction::triggered, this, run);
        menu->addAction(action);
        return action;
    };
    QMenu* file = bar->addMenu(tr("ﾌｧｲﾙ(&F)"));
    add(file, NewCommand, tr("新規作成(&N)"), &ScriptWindow::newScript);
    add(file, OpenCommand, tr("開く(&O)"), &ScriptWindow::openScript);
    file->addSeparator();
    add(file, SaveCommand, tr("保存(&S)"), &ScriptWindow::saveScript);
    file->addSeparator();
    // Closing asks nothing about text not saved.
    add(file, CloseCommand, tr("閉じる(&X)"), &ScriptWindow::reject);
    add(bar, RunCommand, tr("実行(&R)"), &ScriptWindow::runEditorScript);
}

QAction* ScriptWindow::action(int command) const {
    return findChild<QAction*>(QStringLiteral("action%1").arg(command));
}

void ScriptWindow::keyPressEvent(QKeyEvent* event) {
    // Escape would close the window and lose the text; only the menu and the close box close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ScriptWindow::newScript() {
    if (!m_editor->document()->isEmpty() &&
        !m_feedback.askYesNo(ClearQuestion, WarningCaption, MessageOwner::ScriptWindow)) {
        return;
    }
    m_editor->clearScript();
    m_encoding = ScriptFileEncoding::Cp932;
    m_byteOrderMark = false;
}

void ScriptWindow::openScript() {
    const std::optional<std::string> path =
        m_feedback.askOpenFileName(MessageOwner::ScriptWindow, OpenTitle, scriptFilters(), false);
    if (!path) {
        return;
    }
    const std::optional<ScriptFileText> script =
        loadScriptFile(*path, m_feedback, MessageOwner::ScriptWindow);
    if (!script) {
        return;
    }
    // The limit may have cut a double-byte character in two; its first half is no character.
    const std::string_view text = cutCp932(script->text, script->text.size());
    // The editor holds characters, not bytes: a byte that is no CP932 character would be lost.
    if (const std::optional<int> line = lineOfUndecodableByte(text)) {
        m_feedback.showMessage(
            std::to_string(*line) +
                " 行目に Shift-JIS の文字でないバイトがあります。読み込めません。",
            ErrorCaption, MessageOwner::ScriptWindow);
        return;
    }
    m_editor->setScriptText(text);
    m_encoding = script->encoding;
    m_byteOrderMark = script->hadByteOrderMark;
}

void ScriptWindow::saveScript() {
    if (m_editor->document()->isEmpty()) {
        return;
    }
    const std::optional<std::string> path =
        m_feedback.askSaveFileName(MessageOwner::ScriptWindow, {}, scriptFilters(), {});
    if (!path) {
        return;
    }
    // Reports a file that cannot be created itself.
    saveScriptFile(*path, {m_editor->scriptBytes(), m_encoding, m_byteOrderMark}, m_feedback,
                   MessageOwner::ScriptWindow);
}

std::string ScriptWindow::scriptText() const {
    return std::string(cutCp932(m_editor->scriptBytes(), ScriptTextLimit));
}

void ScriptWindow::runOnce(const std::string& text, const std::string& sourceName) {
    ConversionServices services = m_state.conversionServices();
    WindowScriptHost host(m_feedback);
    const ScriptRunResult result =
        runScript(text, sourceName, m_state.currentSettings(), services, host);
    // After an error the caret stands where reading stopped: at the faulty place.
    m_editor->placeCaretAtByte(text, result.stopPosition);
}

void ScriptWindow::runEditorScript() {
    if (m_running) {
        return;
    }
    const RunningScope running(*this);
    runOnce(scriptText(), {});
    // Also after a run that ended with an error, and after an empty one.
    m_feedback.showMessage(FinishedMessage, ErrorCaption, MessageOwner::None);
}

void ScriptWindow::runForFiles(const QStringList& paths) {
    if (m_running) {
        return;
    }
    const RunningScope running(*this);
    const std::string text = scriptText();
    {
        // The drop's own box stays up, naming the file being run, while each CONVERT opens and
        // closes the box of its conversion.
        ProgressBox box;
        box.show();
        for (const QString& path : paths) {
            box.setText(path);
            box.setPercent(0);
            box.activateWindow();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const std::optional<std::string> sourceName = sourceNameOf(path);
            if (!sourceName) {
                // The script names pictures in Shift-JIS; this one cannot be named. The other
                // files are still run.
                m_feedback.showMessage(QFile::encodeName(path).toStdString() +
                                           " のファイル名は Shift-JIS に変換できません。",
                                       ErrorCaption, MessageOwner::None);
                continue;
            }
            runOnce(text, *sourceName);
        }
    }
    m_feedback.showMessage(FinishedMessage, ErrorCaption, MessageOwner::None);
}

} // namespace tarvelo
