#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The script window's editor holds Unicode text whose lines are separated by '\n'; a script is
// CP932 bytes with CR LF, LF or CR ending its lines. These convert between the two, so that a
// file opened and saved again keeps its bytes.

/// How the lines of a script end.
enum class LineBreak { CrLf, Lf, Cr };

/// The line break of a script text: its first one, or CR LF when it has none (what the window
/// writes for a script typed into it).
LineBreak lineBreakOf(std::string_view cp932);

/// The editor's text (lines separated by '\n') as script bytes, each line break written as
/// `lineBreak`. Nothing when a character has no CP932 form.
std::optional<std::string> scriptBytesOf(const QString& editorText, LineBreak lineBreak);

/// Script bytes as the editor shows them, every CR LF, LF or CR a '\n'. Bytes that form no
/// CP932 character become U+FFFD.
QString editorTextOf(std::string_view cp932);

/// The line (from 1) of the first byte of `cp932` that forms no CP932 character, or nothing
/// when every byte does.
std::optional<int> lineOfUndecodableByte(std::string_view cp932);

/// The editor's character position for byte `position` of the script `cp932`: a CR LF is one
/// character, and so is each CP932 character. A byte inside a character maps to that
/// character's start; a position past the end to the end.
int editorPosition(std::string_view cp932, std::size_t position);

} // namespace tarvelo
