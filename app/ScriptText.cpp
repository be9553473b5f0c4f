#include "app/ScriptText.h"

#include "script/ShiftJis.h"

namespace tarvelo {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

QString lineBreakText(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::CrLf:
        return QStringLiteral("\r\n");
    case LineBreak::Lf:
        return QStringLiteral("\n");
    case LineBreak::Cr:
        return QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

/// Bytes taken by the unit of text at `index`: a CR LF pair or a double-byte character is two,
/// anything else one.
std::size_t unitLength(std::string_view text, std::size_t index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    const bool pair = (byte == '\r' && index + 1 < text.size() && text[index + 1] == '\n') ||
                      (isCp932LeadByte(byte) && index + 1 < text.size());
    return pair ? 2 : 1;
}

} // namespace

LineBreak lineBreakOf(std::string_view cp932) {
    // No trail byte of a double-byte character is a CR or an LF: the first one found is a line
    // break.
    const std::size_t found = cp932.find_first_of("\r\n");
    if (found == std::string_view::npos) {
        return LineBreak::CrLf;
    }
    if (cp932[found] == '\n') {
        return LineBreak::Lf;
    }
    return found + 1 < cp932.size() && cp932[found + 1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
}

std::optional<std::string> scriptBytesOf(const QString& editorText, LineBreak lineBreak) {
    QString text = editorText;
    if (lineBreak != LineBreak::Lf) {
        text.replace(QLatin1Char('\n'), lineBreakText(lineBreak));
    }
    return utf8ToCp932(text.toStdString());
}

QString editorTextOf(std::string_view cp932) {
    QString text = QString::fromStdString(cp932ToUtf8(cp932));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<int> lineOfUndecodableByte(std::string_view cp932) {
    const std::string utf8 = cp932ToUtf8(cp932);
    const std::size_t found = utf8.find(ReplacementCharacter);
    if (found == std::string::npos) {
        return std::nullopt;
    }
    // A CR LF pair counts once, at its LF.
    int line = 1;
    for (std::size_t i = 0; i < found; ++i) {
        const bool crBeforeLf = utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n';
        line += (utf8[i] == '\n' || (utf8[i] == '\r' && !crBeforeLf)) ? 1 : 0;
    }
    return line;
}

int editorPosition(std::string_view cp932, std::size_t position) {
    int characters = 0;
    std::size_t index = 0;
    while (index < cp932.size()) {
        const std::size_t length = unitLength(cp932, index);
        if (index + length > position) {
            break;
        }
        index += length;
        ++characters;
    }
    return characters;
}

} // namespace tarvelo
