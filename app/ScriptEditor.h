#pragma once

#include "app/ScriptText.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <string>
#include <string_view>

namespace tarvelo {

/// The script window's editor (control 1045): plain text without word wrap, both scroll bars,
/// the fixed-pitch Japanese font, and at most `ScriptTextLimit` bytes as a script: a key that
/// would go past the limit is refused, a paste or a drop of text keeps what fits. Characters
/// that a script cannot hold (no CP932 form) are left out as they come in. Local files dropped
/// on it are handed on, not inserted.
class ScriptEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptEditor(QWidget* parent);

    /// The editor's text as script bytes, line breaks as `lineBreak()` writes them.
    std::string scriptBytes() const;
    /// Replaces the text with a script's (CP932, every byte a character) and takes its line
    /// break. The text is taken whole, even should it run past the limit.
    void setScriptText(std::string_view cp932);
    /// Empties the editor; a script typed next has CR LF line breaks.
    void clearScript();
    LineBreak lineBreak() const { return m_lineBreak; }
    /// Puts the caret, without a selection, at byte `position` of `script` (the text as it was
    /// run) and keeps it in view.
    void placeCaretAtByte(std::string_view script, std::size_t position);
    /// Whether files dropped on the editor are taken; refused ones are not inserted either.
    void setTakingFiles(bool taking) { m_takingFiles = taking; }

signals:
    /// Local files were dropped on the editor, in the drop's order.
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    /// The part of `text` that may replace the selection: its characters with a CP932 form, as
    /// many as fit within the limit.
    QString fitting(const QString& text) const;

    /// Takes or refuses a drag of files; false when the drag holds none.
    bool answerFileDrag(QDragMoveEvent* event) const;

    LineBreak m_lineBreak = LineBreak::CrLf;
    bool m_takingFiles = true;
};

} // namespace tarvelo
