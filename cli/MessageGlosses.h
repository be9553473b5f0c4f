#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

/// A message of the conversion, the script or the files as the command line prints it: the
/// program's Japanese text kept as it is (line breaks become blanks, so that every message is
/// one line), followed by an English gloss in parentheses when the text is one the program
/// shows. Other texts (a script's own MSG text) come back unchanged.
std::string withGloss(std::string_view text);

} // namespace tarvelo
