#pragma once

#include "script/ScriptFile.h"

#include <QDialog>
#include <QStringList>

#include <string>

class QAction;

namespace tarvelo {

class DesktopFeedback;
class ProgramState;
class ScriptEditor;

/// The script window "ｽｸﾘﾌﾟﾄｳｨﾝﾄﾞｳ" (dialog 111, menu 112, icon 113): an editor filling the whole
/// window, where scripts are written, opened, saved and run, once from the menu or once for each
/// file dropped on the editor. Runs convert through the program's state with a copy of its
/// current settings; every message and prompt goes through `feedback`. Each opening starts
/// with an empty editor; the text is not kept when the window closes.
class ScriptWindow : public QDialog {
    Q_OBJECT
public:
    ScriptWindow(ProgramState& state, DesktopFeedback& feedback, QWidget* owner);

    ScriptEditor& editor() const { return *m_editor; }
    /// The menu's actions: "action40025", "action40001", "action40009", "action40002" and
    /// "action40023".
    QAction* action(int command) const;

    /// "新規作成(&N)": empties the editor, after a question when it holds text.
    void newScript();
    /// "開く(&O)": replaces the text with a script file's, under the script-file rules.
    void openScript();
    /// "保存(&S)": writes the text to a file chosen by name, in the encoding it was opened in
    /// (CP932 for a new script); nothing when the editor is empty.
    void saveScript();
    /// "実行(&R)": runs the text once without a picture, then says the script has ended.
    void runEditorScript();
    /// Runs the text once for each file, with that file as the picture `CONVERT` converts,
    /// under a progress box of the drop's own, then says once that the script has ended.
    /// Nothing while a run goes on: files dropped meanwhile are refused.
    void runForFiles(const QStringList& paths);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenu();
    /// The editor's text as a script, cut to the most a script holds.
    std::string scriptText() const;
    void runOnce(const std::string& text, const std::string& sourceName);
    /// Marks a run as going on (and the editor as refusing files) for its lifetime.
    class RunningScope;

    ProgramState& m_state;
    DesktopFeedback& m_feedback;
    ScriptEditor* m_editor;
    ScriptFileEncoding m_encoding = ScriptFileEncoding::Cp932;
    bool m_byteOrderMark = false;
    bool m_running = false;
};

} // namespace tarvelo
