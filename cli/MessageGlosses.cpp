/*
 * Adds an English gloss in parentheses to the fixed Japanese messages the program shows, for the
 * command line. A message is compared with each table text, which must equal the whole message,
 * end it after a file name or line number, or begin it. The first entry that meets it supplies the
 * gloss. Line breaks are turned into spaces first, so a message box of several lines prints as one
 * line.
 */
#include "cli/MessageGlosses.h"

#include <array>

namespace tarvelo {

namespace {

/// How a text of the table meets a message: the whole message, its end after a file name or a
/// line number, or its start before a file name.
enum class Match { Whole, Ending, Start };

// One table entry; the string views point at literals, so the whole table can be constexpr.
struct Gloss {
    std::string_view japanese;
    Match match;
    std::string_view english;
};

// Every text the conversion, the file readers and writers and the script show, once.
constexpr std::array<Gloss, 32> Glosses = {{
    // Conversion
    {"これ以上プレビューを記憶できません。", Match::Whole, "no room for another preview"},
    {"読み込めません。非対応の形式です。", Match::Whole,
     "cannot read the picture: its format is not supported"},
    {"画像が小さすぎます。", Match::Whole,
     "the picture is too small: scaling needs at least 8 x 8 dots"},
    {"メモリ不足です。", Match::Whole, "out of memory"},
    {"画像を生成できません。 パレットは２つ以上使用可能にしてください。", Match::Whole,
     "cannot make the picture: allow at least two palette entries"},
    {"指定されたファイルが読み込めないか、これ以上画像を記憶できません。", Match::Whole,
     "the file cannot be read as a picture"},
    // Files
    {" を開けません。", Match::Ending, "cannot open the file"},
    {" の読み込みに失敗しました。", Match::Ending, "cannot read the file"},
    {" に書き込めません。", Match::Ending, "cannot write the file"},
    {"書き込みに失敗しました。", Match::Whole, "writing the file failed"},
    {"ファイルを作成できません。", Match::Start, "cannot create the file"},
    {"設定ファイルの読み込みに失敗しました。", Match::Whole, "cannot read the settings file"},
    {"ファイルが開けません。", Match::Whole, "cannot open the file"},
    {"異常なファイルです。読み込めません。", Match::Whole,
     "not a script: the file holds control characters"},
    {" 行目の文字は Shift-JIS に変換できません。", Match::Ending,
     "a character on this line has no Shift-JIS form"},
    {"ファイル名を Shift-JIS に変換できません。", Match::Whole,
     "the file name has no Shift-JIS form"},
    // Script
    {"文法が不正です。", Match::Whole, "not a command"},
    {"文字列のあるべきところに文字列がありません。", Match::Whole,
     "a text in double quotes is missing"},
    {"文字列の終端を示す \" が見つかりません。", Match::Whole,
     "the closing double quote is missing (file names have at most 31 bytes, messages 1023)"},
    {"ファイル名が指定されていません。", Match::Whole,
     "no picture named: use SETFILENAME or give pictures on the command line"},
    {"画面モードの指定が異常です。", Match::Whole, "the screen mode is not 5, 7, 8, 10, 11 or 12"},
    {"フラグ名の指定が異常です。", Match::Whole, "not a flag name"},
    {"フラグ値の指定が異常です。", Match::Whole, "the flag value is not ON, OFF, TRUE or FALSE"},
    {"パレット設定が異常です。", Match::Whole,
     "the palette entry is not 0..15 or a level is not 0..7"},
    {"パレットの動作モード指定が異常です。", Match::Whole,
     "the palette entry mode is not AUTO, NOUSE or CUSTOM"},
    {"切り捨て誤差の値指定が異常です。", Match::Whole, "the cut-off error is not 0..255"},
    {"誤差拡散係数の指定値が異常です。", Match::Whole,
     "the diffusion coefficient is not 0..500 (thousandths)"},
    {"選色モードの指定値が異常です。", Match::Whole,
     "the colour selection is not a number followed by SCATTER or MAX"},
    {"ディザ加算方法の指定が異常です。", Match::Whole,
     "the dither combination is not ROTATE, NONE, X or Y"},
    {"自然画生成アルゴリズムの指定が異常です。", Match::Whole,
     "the algorithm is not NONE, RECALC, POWERFUL, NTSC or NTSC2"},
    {"エンコーダの指定が異常です。", Match::Whole, "the encoder is not SPECIFIED or PERCEPTUAL"},
    {"設定画面はコマンドラインでは開けません。取り消されたものとして続けます。", Match::Whole,
     "the settings dialog cannot open here; going on as if it was cancelled"},
}};

} // namespace

// Example: "a.bmp を開けません。" ends with an Ending text and comes back as "a.bmp を開けません。 (cannot open
// the file)". A message that meets no entry is returned flattened and without a gloss.
std::string withGloss(std::string_view text) {
    std::string flat(text);
    for (char& c : flat) {
        // CR and LF each become a space, so a CR LF pair leaves two spaces, and a Whole text then
        // no longer equals the message.
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // Table order decides when several entries could meet. The comparison is exact, so any text
    // after an Ending text, or a different spacing, stops the match.
    for (const Gloss& gloss : Glosses) {
        const bool meets = gloss.match == Match::Whole    ? flat == gloss.japanese
                           : gloss.match == Match::Ending ? flat.ends_with(gloss.japanese)
                                                          : flat.starts_with(gloss.japanese);
        if (meets) {
            return flat + " (" + std::string(gloss.english) + ")";
        }
    }
    return flat;
}

} // namespace tarvelo
