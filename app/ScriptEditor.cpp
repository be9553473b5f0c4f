/*
 * Guards every way text enters the script editor: typed keys, input-method commits and pasted or
 * dropped text. Each is first reduced by `fitting` to the characters with a CP932 form that fit in
 * `ScriptTextLimit` bytes once the selection is replaced. The byte count uses the line break in
 * `m_lineBreak`, which `setScriptText` takes from the script and `clearScript` resets. Drags that
 * carry local files are answered from `m_takingFiles`, and accepted drops are emitted as
 * `filesDropped` instead of being inserted.
 */
#include "app/ScriptEditor.h"

#include "app/Fonts.h"
#include "script/ScriptFile.h"
#include "script/ShiftJis.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

namespace tarvelo {

namespace {

constexpr int ScriptFontPixels = 16;

// URLs that are not local files are skipped; a null `data` gives an empty list.
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

/// `text` without the characters a script cannot hold (those without a CP932 form).
QString withCp932FormOnly(const QString& text) {
    // When the whole text converts, it is returned as is; only otherwise is each character tried
    // alone.
    if (utf8ToCp932(text.toStdString())) {
        return text;
    }
    QString kept;
    for (const QChar character : text) {
        // Characters beyond the first plane come as two surrogates, neither with a CP932 form.
        const QString one(character);
        if (!character.isSurrogate() && utf8ToCp932(one.toStdString())) {
            kept += one;
        }
    }
    return kept;
}

/// The longest start of `text` whose script form takes at most `room` bytes.
QString startWithin(const QString& text, LineBreak lineBreak, std::size_t room) {
    auto fits = [&](qsizetype length) {
        const std::optional<std::string> bytes = scriptBytesOf(text.left(length), lineBreak);
        return bytes && bytes->size() <= room;
    };
    if (fits(text.size())) {
        return text;
    }
    // Binary search: `low` is a length known to fit and `high` the longest that still might. The
    // whole text failed, so `high` starts one short. Example: 5 characters where 3 fit gives
    // middles 2 (fits), 3 (fits) and 4 (fails), and the result is 3 characters.
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        // Rounding up lets `low` move each time `middle` fits, so the loop ends.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return text.left(low);
}

} // namespace

ScriptEditor::ScriptEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("c1045"));
    setFont(fixedPitchJapaneseFont(ScriptFontPixels));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection stays visible while another window has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    setAcceptDrops(true);
}

std::string ScriptEditor::scriptBytes() const {
    // Every character in the editor has a CP932 form: others are left out as they come in.
    return scriptBytesOf(toPlainText(), m_lineBreak).value_or(std::string{});
}

void ScriptEditor::setScriptText(std::string_view cp932) {
    m_lineBreak = lineBreakOf(cp932);
    setPlainText(editorTextOf(cp932));
}

void ScriptEditor::clearScript() {
    m_lineBreak = LineBreak::CrLf;
    clear();
}

void ScriptEditor::placeCaretAtByte(std::string_view script, std::size_t position) {
    QTextCursor caret(document());
    // The character count includes the closing paragraph separator, so the last caret position is
    // one less.
    caret.setPosition(std::min(editorPosition(script, position), document()->characterCount() - 1));
    setTextCursor(caret);
    ensureCursorVisible();
}

QString ScriptEditor::fitting(const QString& text) const {
    const QString kept = withCp932FormOnly(text);
    // What is selected gives way to the new text.
    const QTextCursor cursor = textCursor();
    const QString whole = toPlainText();
    // Bytes outside the selection stay, whatever is inserted.
    const QString rest = whole.left(cursor.selectionStart()) + whole.mid(cursor.selectionEnd());
    const std::size_t others = scriptBytesOf(rest, m_lineBreak).value_or(std::string{}).size();
    // `min` keeps the unsigned room at 0 when a text taken whole by `setScriptText` is already
    // past the limit.
    return startWithin(kept, m_lineBreak, ScriptTextLimit - std::min(ScriptTextLimit, others));
}

void ScriptEditor::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are counted as the '\n' they insert, which costs two bytes under a CR LF
    // line break.
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = lineBreak ? QStringLiteral("\n") : event->text();
    // Only printable text and tab are checked; keys such as Backspace or the arrows always pass
    // through.
    const bool inserts =
        lineBreak ||
        (!typed.isEmpty() && (typed.front().isPrint() || typed.front() == QLatin1Char('\t')));
    // A key is refused whole, with a beep, when it has no CP932 form or no room is left.
    if (inserts && fitting(typed) != typed) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ScriptEditor::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    const QString fit = fitting(committed);
    if (fit != committed) {
        QApplication::beep();
        // The commit is cut to what fits, but it still replaces the same range of the preedit.
        event->setCommitString(fit, event->replacementStart(), event->replacementLength());
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void ScriptEditor::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        return;
    }
    const QString text = source->text();
    const QString fit = fitting(text);
    // Text that fits whole goes on in its own MIME data, unchanged.
    if (fit == text) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QApplication::beep();
    // Otherwise only the cut text is passed on.
    QMimeData kept;
    kept.setText(fit);
    QPlainTextEdit::insertFromMimeData(&kept);
}

bool ScriptEditor::answerFileDrag(QDragMoveEvent* event) const {
    if (localFiles(event->mimeData()).isEmpty()) {
        return false;
    }
    // Files are run, never inserted as text; while they cannot be taken they are refused.
    event->setAccepted(m_takingFiles);
    if (m_takingFiles) {
        event->acceptProposedAction();
    }
    // True stops the callers from passing the drag to the text editor, so a file drag never
    // becomes a text drop.
    return true;
}

void ScriptEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (!answerFileDrag(event)) {
        QPlainTextEdit::dragEnterEvent(event);
    }
}

void ScriptEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (!answerFileDrag(event)) {
        QPlainTextEdit::dragMoveEvent(event);
    }
}

void ScriptEditor::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    // A refused file drop is ignored rather than passed on, so the paths are not inserted as text.
    if (!m_takingFiles) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(files);
}

} // namespace tarvelo
