/*
 * Maps command-line words to fields of `ConversionSettings` and back. Each table row holds a
 * parser that reads a value word into a record and, for most rows, a printer that compares a
 * target record with one being rebuilt and emits only the words still needed. Parsing works on a
 * copy and keeps it only when accepted, so a refused word changes nothing. Printing normalises the
 * record, runs the printers in table order against a freshly constructed record that `emit` keeps
 * in step, then settles any byte still differing with `--record-byte`. Alias spellings are
 * rewritten before every lookup, and the table is built once, on first use.
 */
#include "formats/SettingsOptions.h"

#include "engine/SettingsNames.h"
#include "formats/OptionValues.h"
#include "formats/PaletteFiles.h"

#include <array>
#include <bit>
#include <cassert>

namespace tarvelo {

namespace {

using Words = std::vector<std::string>;
using Refusal = std::optional<std::string>;
using FlagField = std::uint8_t ConversionSettings::*;
using NumberField = std::uint32_t ConversionSettings::*;

/// A word a person types for a value of an enumerated field. The first word of a value is the
/// one the printer uses.
struct Choice {
    std::string_view word;
    // Several words may share one value (10 and 11 both give 3; recalc and error-correction both
    // give 1), and `wordOf` returns the first, so a printed 3 always reads "10".
    std::uint32_t value;
};

// The values 0..4 follow the order of the `ModeLetters` extension letters, so "10" and "11" both
// store 3 and name files with 'A'.
constexpr std::array<Choice, 6> ModeChoices = {
    {{"5", 0}, {"7", 1}, {"8", 2}, {"10", 3}, {"11", 3}, {"12", 4}}};
constexpr std::array<Choice, 9> DitherChoices = {{{"none", 0},
                                                  {"random", 1},
                                                  {"fine", 2},
                                                  {"tall", 3},
                                                  {"brick", 4},
                                                  {"grain", 5},
                                                  {"coarse", 6},
                                                  {"light", 7},
                                                  {"halftone", 8}}};
constexpr std::array<Choice, 4> CombineChoices = {{{"rotate", 0}, {"same", 1}, {"x", 2}, {"y", 3}}};
// The word is the number of bits kept, while the stored value is its position, so "18" stores 2.
constexpr std::array<Choice, 5> PrecisionChoices = {
    {{"24", 0}, {"21", 1}, {"18", 2}, {"15", 3}, {"12", 4}}};
// The script's keywords (recalc, ntsc2) are accepted as well.
constexpr std::array<Choice, 7> AlgorithmChoices = {{{"none", 0},
                                                     {"error-correction", 1},
                                                     {"powerful", 2},
                                                     {"ntsc", 3},
                                                     {"ntsc-modified", 4},
                                                     {"recalc", 1},
                                                     {"ntsc2", 4}}};
// The values match the writer's `PaletteJoined` (1), `PaletteGraphSaurusFile` (2) and
// `PaletteCsvFile` (3).
constexpr std::array<Choice, 4> PaletteOutputChoices = {
    {{"none", 0}, {"joined", 1}, {"pl", 2}, {"csv", 3}}};
constexpr std::array<Choice, 2> SelectChoices = {{{"spread", 0}, {"frequent", 1}}};
// No word has the value 0, so a record holding 0 here is printed through `--record-byte`, because
// `wordOf` finds nothing.
constexpr std::array<Choice, 3> OutputChoices = {{{"files", 1}, {"preview", 2}, {"both", 3}}};
constexpr std::array<Choice, 2> EncoderChoices = {
    {{"specified", EncoderSpecified}, {"perceptual", EncoderPerceptual}}};
constexpr std::array<Choice, 3> EntryModeChoices = {
    {{"auto", EntryAutomatic}, {"unused", EntryNotUsed}, {"fixed", EntryFixed}}};

/// Other spellings people type, and the option they mean.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> Aliases = {{
    {"--zero-color", "--zero-colour"},
    {"--skip-color-0", "--skip-colour-0"},
    {"--no-skip-color-0", "--no-skip-colour-0"},
    {"--screen", "--mode"},
}};

// Joins the words with commas and an " or " before the last, or, when labels exist, appends " or
// 0..N" instead; CombineChoices alone gives "rotate, same, x or y", and with four labels gives
// "rotate, same, x, y or 0..3".
std::string allowedWords(std::span<const Choice> choices,
                         std::span<const std::string_view> labels) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == choices.size() && labels.empty() ? " or " : ", ");
        text += choices[i].word;
    }
    if (!labels.empty()) {
        // The caller's check guarantees at least one label, so `size() - 1` cannot wrap.
        text += " or 0.." + std::to_string(labels.size() - 1);
    }
    return text;
}

std::string quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

/// The value of a word: one of `choices` (case ignored); with `labels`, also the field's number
/// or its Japanese display name.
std::optional<std::uint32_t> readChoice(std::string_view word, std::span<const Choice> choices,
                                        std::span<const std::string_view> labels) {
    // The English words are tried first and ignore case, then the number, then the exact label, so
    // a label that matched an English word would never be reached.
    for (const Choice& choice : choices) {
        if (equalsIgnoringCase(word, choice.word)) {
            return choice.value;
        }
    }
    if (labels.empty()) {
        return std::nullopt;
    }
    // A number outside 0..labels-1 is not refused here; it falls through to the label comparison
    // and then to nullopt.
    if (const auto number = readInteger(word, 0, static_cast<std::int64_t>(labels.size()) - 1)) {
        return static_cast<std::uint32_t>(*number);
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Labels are compared byte for byte, with case and width as typed.
        if (word == labels[i]) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return std::nullopt;
}

// The first matching word wins, which is why each value's preferred spelling comes first in its
// table.
std::optional<std::string_view> wordOf(std::span<const Choice> choices, std::uint32_t value) {
    for (const Choice& choice : choices) {
        if (choice.value == value) {
            return choice.word;
        }
    }
    return std::nullopt;
}

/// Appends an option to the printed words and applies it to the record being rebuilt, so that
/// the printer can only ever print what the parser reads back.
void emit(ConversionSettings& built, Words& out, std::string_view name, std::string value = {}) {
    // Printers only pass names from the table and values the parser accepts; the asserts check
    // both.
    const SettingsOption* option = findSettingsOption(name);
    assert(option != nullptr);
    // Applying the option to `built` keeps it equal to what the words printed so far would
    // produce, so the printers after this one compare against the true state.
    [[maybe_unused]] const Refusal refused = applySettingsOption(built, *option, value);
    assert(!refused);
    out.emplace_back(name);
    // An option without a value prints as one word; one with a value prints as two.
    if (option->takesValue()) {
        out.push_back(std::move(value));
    }
}

// Both lambdas copy the spans and the field pointer, so each table row carries its own choice
// table.
SettingsOption choiceOption(std::string_view name, std::string_view valueName,
                            std::string_view help, NumberField field,
                            std::span<const Choice> choices,
                            std::span<const std::string_view> labels = {}) {
    return {name, valueName, help,
            [=](ConversionSettings& s, std::string_view value) -> Refusal {
                const auto chosen = readChoice(value, choices, labels);
                if (!chosen) {
                    return quoted(value) + " is not one of " + allowedWords(choices, labels);
                }
                s.*field = *chosen;
                return std::nullopt;
            },
            [=](const ConversionSettings& target, ConversionSettings& built, Words& out) {
                const auto word = wordOf(choices, target.*field);
                // A value with no word is skipped here and left to the `--record-byte` pass at the
                // end.
                if (target.*field != built.*field && word) {
                    emit(built, out, name, std::string(*word));
                }
            }};
}

/// The pair "--NAME" (on) and "--no-NAME" (off) of a flag. Flag bytes other than 0 and 1 are
/// left to --record-byte.
void addFlag(std::vector<SettingsOption>& table, std::string_view on, std::string_view off,
             FlagField field, std::string_view helpOn, std::string_view helpOff) {
    // The "on" row's printer handles both directions, and the "off" row has none, so a flag is
    // printed once at most; a byte other than 0 or 1 matches neither branch.
    table.push_back({on, "", helpOn,
                     [=](ConversionSettings& s, std::string_view) -> Refusal {
                         s.*field = 1;
                         return std::nullopt;
                     },
                     [=](const ConversionSettings& target, ConversionSettings& built, Words& out) {
                         if (target.*field == 1 && built.*field != 1) {
                             emit(built, out, on);
                         } else if (target.*field == 0 && built.*field != 0) {
                             emit(built, out, off);
                         }
                     }});
    table.push_back({off, "", helpOff,
                     [=](ConversionSettings& s, std::string_view) -> Refusal {
                         s.*field = 0;
                         return std::nullopt;
                     },
                     nullptr});
}

} // namespace

// The rows that need more than a choice or a flag.
namespace {

// The range test is written as a negated conjunction so that NaN, which fails every comparison, is
// refused too.
Refusal applyDiffusion(ConversionSettings& s, std::string_view value) {
    const std::optional<float> coefficient = readSingle(value);
    // -0 passes as 0, which is what a settings file holding it loads as too.
    if (!coefficient || !(*coefficient >= 0.0f && *coefficient <= 0.5f)) {
        return quoted(value) + " is not a number from 0 to 0.5";
    }
    // Giving a coefficient also turns diffusion on, so `--diffusion 0.2` alone is enough to enable
    // it.
    s.errorDiffusion = 1;
    s.diffusionCoefficient = *coefficient;
    return std::nullopt;
}

// A differing coefficient is printed first, which also turns diffusion on in `built`; a target
// that has diffusion off and a different coefficient therefore prints `--diffusion C
// --no-diffusion`.
void printDiffusion(const ConversionSettings& target, ConversionSettings& built, Words& out) {
    // Compared as bits: 0 and -0 are different bytes in the file.
    if (std::bit_cast<std::uint32_t>(target.diffusionCoefficient) !=
        std::bit_cast<std::uint32_t>(built.diffusionCoefficient)) {
        emit(built, out, "--diffusion", shortestSingle(target.diffusionCoefficient));
    }
    if (target.errorDiffusion == 0 && built.errorDiffusion != 0) {
        emit(built, out, "--no-diffusion");
    } else if (target.errorDiffusion == 1 && built.errorDiffusion != 1) {
        emit(built, out, "--diffusion", shortestSingle(target.diffusionCoefficient));
    }
}

// The encoder has labels, so besides "specified" and "perceptual" its number or display name is
// accepted.
Refusal applyEncoder(ConversionSettings& s, std::string_view value) {
    const auto chosen = readChoice(value, EncoderChoices, encoderNames());
    if (!chosen) {
        return quoted(value) + " is not one of " + allowedWords(EncoderChoices, encoderNames());
    }
    s.encoder = static_cast<std::uint8_t>(*chosen);
    return std::nullopt;
}

void printEncoder(const ConversionSettings& target, ConversionSettings& built, Words& out) {
    // A value no word names is left to --record-byte.
    const auto word = wordOf(EncoderChoices, target.encoder);
    if (target.encoder != built.encoder && word) {
        emit(built, out, "--encoder", std::string(*word));
    }
}

// The whole byte range is allowed; a word outside it or not a number is refused.
Refusal applyCutOff(ConversionSettings& s, std::string_view value) {
    const auto cutOff = readInteger(value, 0, 255);
    if (!cutOff) {
        return quoted(value) + " is not a number from 0 to 255";
    }
    s.cutOffError = static_cast<std::uint32_t>(*cutOff);
    return std::nullopt;
}

void printCutOff(const ConversionSettings& target, ConversionSettings& built, Words& out) {
    if (target.cutOffError != built.cutOffError) {
        emit(built, out, "--cut-off", std::to_string(target.cutOffError));
    }
}

// The file is read into a copy of the palette, so a failed read leaves `s.palette` untouched and
// the refusal carries the reader's last message. The row has no printer; colours reach the printed
// words through `--palette-entry`.
Refusal applyPaletteFile(ConversionSettings& s, std::string_view value) {
    // The palette reader reports through a message box; here its text becomes the refusal.
    class Capture : public DecliningFeedback {
    public:
        std::string text;
        void showMessage(std::string_view message, std::string_view, MessageOwner,
                         MessageIcon) override {
            text = message;
        }
    } capture;
    std::array<PaletteEntry, 16> palette = s.palette;
    if (!readPaletteFile(std::string(value), palette, capture)) {
        return capture.text + " (cannot read the palette file)";
    }
    s.palette = palette;
    return std::nullopt;
}

/// "R,G,B" as three levels 0..7.
std::optional<PaletteEntry> readLevels(std::string_view text) {
    const std::vector<std::string_view> parts = splitAt(text, ',');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto red = readInteger(parts[0], 0, 7);
    const auto green = readInteger(parts[1], 0, 7);
    const auto blue = readInteger(parts[2], 0, 7);
    if (!red || !green || !blue) {
        return std::nullopt;
    }
    return PaletteEntry{static_cast<std::int32_t>(*green), static_cast<std::int32_t>(*red),
                        static_cast<std::int32_t>(*blue)};
}

// Accepts "K=MODE" (auto, unused or fixed), "K=R,G,B", which means fixed with that colour, and
// "K=MODE:R,G,B", which sets both; "3=unused:1,2,3" makes entry 3 unused and sets its colour to
// red 1, green 2, blue 3.
Refusal applyPaletteEntry(ConversionSettings& s, std::string_view value) {
    const Refusal refusal = quoted(value) +
                            " is not K=auto, K=unused or K=R,G,B (entry K 0..15, "
                            "levels 0..7; auto:R,G,B and unused:R,G,B keep a colour)";
    const std::size_t equals = value.find('=');
    // Without '=' the substring is the whole word and could still read as a number, so the `npos`
    // test below is needed as well.
    const auto index = readInteger(value.substr(0, equals), 0, 15);
    if (equals == std::string_view::npos || !index) {
        return refusal;
    }
    const std::string_view entryText = value.substr(equals + 1);
    const std::size_t colon = entryText.find(':');
    std::optional<std::uint32_t> mode;
    std::optional<PaletteEntry> levels;
    if (colon == std::string_view::npos) {
        mode = readChoice(entryText, EntryModeChoices, {});
        // Levels are tried only when the text is not a mode word, and a successful read makes the
        // entry fixed.
        if (!mode && (levels = readLevels(entryText))) {
            mode = EntryFixed;
        }
    } else {
        mode = readChoice(entryText.substr(0, colon), EntryModeChoices, {});
        levels = readLevels(entryText.substr(colon + 1));
    }
    // With a colon, both the mode and the levels must read; a bad colour is refused, not ignored.
    if (!mode || (colon != std::string_view::npos && !levels)) {
        return refusal;
    }
    const auto k = static_cast<std::size_t>(*index);
    s.paletteEntryMode[k] = static_cast<std::uint8_t>(*mode);
    if (levels) {
        s.palette[k] = *levels;
    }
    return std::nullopt;
}

// Entries whose colour matches and whose mode matches, or has no word, are skipped. A
// same-coloured entry prints "K=mode"; a fixed entry with a new colour prints "K=R,G,B"; any other
// mode prints "K=mode:R,G,B". An unknown mode borrows "auto" so that the colour still gets out,
// and the record-byte pass then restores the mode.
void printPaletteEntries(const ConversionSettings& target, ConversionSettings& built, Words& out) {
    for (std::size_t k = 0; k < 16; ++k) {
        const PaletteEntry& colour = target.palette[k];
        const std::uint8_t mode = target.paletteEntryMode[k];
        const std::optional<std::string_view> modeWord = wordOf(EntryModeChoices, mode);
        const bool colourDiffers = colour != built.palette[k];
        // A mode the table does not know is left to --record-byte.
        if (!colourDiffers && (mode == built.paletteEntryMode[k] || !modeWord)) {
            continue;
        }
        std::string entryText = std::to_string(k) + "=";
        if (!colourDiffers) {
            entryText += *modeWord;
        } else {
            const std::string levels = std::to_string(colour.red) + "," +
                                       std::to_string(colour.green) + "," +
                                       std::to_string(colour.blue);
            entryText +=
                mode == EntryFixed ? levels : std::string(modeWord.value_or("auto")) + ":" + levels;
        }
        emit(built, out, "--palette-entry", entryText);
    }
}

} // namespace
namespace {

// The values `zeroMode` takes; each of the three options below sets one of them.
constexpr std::uint32_t ZeroOff = 0;
constexpr std::uint32_t ZeroByColour = 1;
constexpr std::uint32_t ZeroByPosition = 2;

// Giving a colour also selects colour mode, replacing any position mode.
Refusal applyZeroColour(ConversionSettings& s, std::string_view value) {
    const std::optional<std::uint32_t> colour = readHexColour(value);
    if (!colour) {
        return quoted(value) + " is not a colour RRGGBB (six hexadecimal digits)";
    }
    s.zeroMode = ZeroByColour;
    s.zeroColor = *colour;
    return std::nullopt;
}

// Both numbers take the full 32-bit signed range, and no check against the picture size is made
// here.
Refusal applyZeroAt(ConversionSettings& s, std::string_view value) {
    const std::vector<std::string_view> parts = splitAt(value, ',');
    constexpr std::int64_t Lowest = INT32_MIN;
    constexpr std::int64_t Highest = INT32_MAX;
    const auto x = parts.size() == 2 ? readInteger(parts[0], Lowest, Highest) : std::nullopt;
    const auto y = parts.size() == 2 ? readInteger(parts[1], Lowest, Highest) : std::nullopt;
    if (!x || !y) {
        return quoted(value) + " is not a position X,Y (whole numbers)";
    }
    s.zeroMode = ZeroByPosition;
    s.zeroX = static_cast<std::int32_t>(*x);
    s.zeroY = static_cast<std::int32_t>(*y);
    return std::nullopt;
}

Refusal applyNoZero(ConversionSettings& s, std::string_view) {
    s.zeroMode = ZeroOff;
    return std::nullopt;
}

// Only the low 24 bits of the colour are compared; the top byte is left to `--record-byte`. In
// colour mode, `--zero-at` goes first and `--zero-colour` last. Otherwise the colour goes first,
// so a position-mode target ends with `--zero-at`, and an off target ends with `--no-zero`; for
// example, a position-mode target with a new colour and position prints `--zero-colour C --zero-at
// X,Y`.
void printZero(const ConversionSettings& target, ConversionSettings& built, Words& out) {
    // The colour and the position are kept whatever the mode; the option of the target's mode
    // comes last, since each sets the mode.
    constexpr std::uint32_t Rgb = 0xFFFFFFu;
    const bool colour = (target.zeroColor & Rgb) != (built.zeroColor & Rgb) ||
                        (target.zeroMode == ZeroByColour && built.zeroMode != ZeroByColour);
    const bool position = target.zeroX != built.zeroX || target.zeroY != built.zeroY ||
                          (target.zeroMode == ZeroByPosition && built.zeroMode != ZeroByPosition);
    const std::string colourText = hexColour(target.zeroColor);
    const std::string positionText =
        std::to_string(target.zeroX) + "," + std::to_string(target.zeroY);
    if (target.zeroMode == ZeroByColour) {
        if (position) {
            emit(built, out, "--zero-at", positionText);
        }
        emit(built, out, "--zero-colour", colourText);
        return;
    }
    if (colour) {
        emit(built, out, "--zero-colour", colourText);
    }
    if (position) {
        emit(built, out, "--zero-at", positionText);
    }
    if (target.zeroMode == ZeroOff && built.zeroMode != ZeroOff) {
        emit(built, out, "--no-zero");
    }
}

// The record goes out to its bytes and back, so any byte can be set, and `normaliseSettings` then
// treats it as it would treat a loaded file.
Refusal applyRecordByte(ConversionSettings& s, std::string_view value) {
    const std::vector<std::string_view> parts = splitAt(value, '=');
    const auto offset =
        parts.size() == 2 ? readInteger(parts[0], 0, SettingsRecordSize - 1) : std::nullopt;
    const auto byte = parts.size() == 2 ? readInteger(parts[1], 0, 255) : std::nullopt;
    if (!offset || !byte) {
        return quoted(value) + " is not OFFSET=VALUE (offset 0..287, value 0..255)";
    }
    // The offset was checked against `SettingsRecordSize`, so the index is within the byte array.
    SettingsBytes bytes = settingsToBytes(s);
    bytes[static_cast<std::size_t>(*offset)] = static_cast<std::uint8_t>(*byte);
    // As a settings file with that byte would load.
    s = settingsFromBytes(bytes);
    normaliseSettings(s);
    return std::nullopt;
}

// The table order is both the help order and the printing order; rows without a printer, such as
// `--no-diffusion`, `--zero-at` and `--no-zero`, are printed by their partner row's printer.
std::vector<SettingsOption> buildTable() {
    std::vector<SettingsOption> t;
    t.push_back(choiceOption("--mode", "5|7|8|10|11|12",
                             "screen mode (10 and 11 give the same data: SCREEN10/11)",
                             &ConversionSettings::screenMode, ModeChoices));
    t.push_back({"--encoder", "specified|perceptual",
                 "specified (the default): the encoders every existing file was made with; "
                 "perceptual: palette and dots chosen as the eye sees them (see the manual)",
                 applyEncoder, printEncoder});
    addFlag(t, "--interlace", "--no-interlace", &ConversionSettings::interlace,
            "424 lines, written as an even-line and an odd-line file",
            "212 lines in one file (the default)");
    addFlag(t, "--resize", "--no-resize", &ConversionSettings::resize,
            "scale the whole picture to the screen",
            "no scaling (the default): only the top-left corner of a larger picture is "
            "converted, dot for dot");
    t.push_back(choiceOption("--dither", "NAME|N",
                             "ordered dither: none, random, fine (the default), tall, brick, "
                             "grain, coarse, light, halftone, or its number 0..8",
                             &ConversionSettings::ditherPattern, DitherChoices,
                             ditherPatternNames()));
    t.push_back(choiceOption("--dither-combine", "rotate|same|x|y",
                             "how the dither meets red, green and blue: rotated (the default), "
                             "the same, shifted in x, shifted in y",
                             &ConversionSettings::ditherCombine, CombineChoices,
                             ditherCombineNames()));
    t.push_back({"--diffusion", "COEFFICIENT",
                 "error diffusion on, carrying on this share of the error, 0 to 0.5 (the "
                 "default: on, 0.43)",
                 applyDiffusion, printDiffusion});
    t.push_back({"--no-diffusion", "", "error diffusion off",
                 [](ConversionSettings& s, std::string_view) -> Refusal {
                     s.errorDiffusion = 0;
                     return std::nullopt;
                 },
                 nullptr});
    t.push_back({"--cut-off", "N",
                 "diffused error smaller than N (0..255, default 0) is not carried on", applyCutOff,
                 printCutOff});
    t.push_back(choiceOption("--precision", "24|21|18|15|12",
                             "colour bits kept of the picture before converting (default 24)",
                             &ConversionSettings::colorPrecision, PrecisionChoices));
    t.push_back(choiceOption("--algorithm", "NAME|N",
                             "luminance of SCREEN10/11 and SCREEN12: none, error-correction "
                             "(the default), powerful, ntsc, ntsc-modified, or 0..4",
                             &ConversionSettings::naturalImageAlgorithm, AlgorithmChoices,
                             naturalImageAlgorithmNames()));
    addFlag(t, "--jk-recalc", "--no-jk-recalc", &ConversionSettings::jkRecalc,
            "work out the colour difference J, K again after the luminance (the default)",
            "keep J, K as first worked out");
    t.push_back(choiceOption("--palette-output", "none|joined|pl|csv",
                             "SCREEN5/7 palette: none, joined to the picture for COLOR=RESTORE "
                             "(the default), a .PL5/.PL7 file or a .CSV file",
                             &ConversionSettings::paletteOutput, PaletteOutputChoices,
                             paletteOutputNames()));
    t.push_back({"--palette", "FILE",
                 "palette colours from a .PL5/.PL7 palette file (its first 32 bytes)",
                 applyPaletteFile, nullptr});
    t.push_back({"--palette-entry", "K=auto|unused|R,G,B",
                 "palette entry K (0..15): chosen automatically (the default), not used, or "
                 "this colour (levels 0..7); auto:R,G,B and unused:R,G,B also set the colour",
                 applyPaletteEntry, printPaletteEntries});
    addFlag(t, "--fixed-palette", "--no-fixed-palette", &ConversionSettings::allFixedPalette,
            "use the 16 stored colours as they are, choose none", "choose colours (the default)");
    t.push_back(choiceOption("--select", "spread|frequent",
                             "automatic colours: spread over the picture's colours (the "
                             "default) or the most frequent",
                             &ConversionSettings::colorSelectMode, SelectChoices,
                             colorSelectModeNames()));
    addFlag(t, "--skip-colour-0", "--no-skip-colour-0", &ConversionSettings::skipColorZero,
            "never use palette entry 0 (SCREEN8: colour 0)", "use entry 0 too (the default)");
    addFlag(t, "--tiles", "--no-tiles", &ConversionSettings::meshTile,
            "mix two colours in 50%:50% checkerboard tiles", "no tiles (the default)");
    t.push_back({"--zero-colour", "RRGGBB",
                 "store dots of this colour as 0 (for sprites and overlays)", applyZeroColour,
                 printZero});
    t.push_back({"--zero-at", "X,Y",
                 "store dots of the colour found at X,Y of the picture (from its top-left "
                 "corner) as 0",
                 applyZeroAt, nullptr});
    t.push_back({"--no-zero", "", "no dots stored as 0 (the default)", applyNoZero, nullptr});
    t.push_back(choiceOption("--output", "files|preview|both",
                             "screen files, a preview only (see -p), or both (the default)",
                             &ConversionSettings::outputTarget, OutputChoices));
    addFlag(t, "--auto-file-name", "--no-auto-file-name", &ConversionSettings::autoFileName,
            "the desktop program names output files from the picture (the default; the "
            "command line always does)",
            "the desktop program asks for each output file name");
    t.push_back({"--record-byte", "OFFSET=VALUE",
                 "set one byte of the 288-byte record (reserved bytes, unusual flag values)",
                 applyRecordByte, nullptr});
    return t;
}

} // namespace

// Built once on first use and never changed afterwards, so the pointers returned by
// `findSettingsOption` stay valid for the rest of the run.
std::span<const SettingsOption> settingsOptions() {
    static const std::vector<SettingsOption> table = buildTable();
    return table;
}

const SettingsOption* findSettingsOption(std::string_view name) {
    // No alias points to another alias, so one pass over the list is enough.
    for (const auto& [alias, meant] : Aliases) {
        if (name == alias) {
            name = meant;
        }
    }
    for (const SettingsOption& option : settingsOptions()) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::optional<std::string> applySettingsOption(ConversionSettings& settings,
                                               const SettingsOption& option,
                                               std::string_view value) {
    // The parser works on a copy, so a refusal part-way through leaves `settings` exactly as it
    // was.
    ConversionSettings changed = settings;
    if (Refusal refused = option.apply(changed, value)) {
        return std::string(option.name) + ": " + *refused;
    }
    settings = changed;
    return std::nullopt;
}

// Words are applied left to right, so a later option overrides an earlier one; on the first error
// it returns, keeping the options applied before it.
std::optional<std::string> applySettingsOptions(ConversionSettings& settings,
                                                std::span<const std::string> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const SettingsOption* option = findSettingsOption(words[i]);
        if (option == nullptr) {
            return "unknown settings option " + words[i];
        }
        std::string_view value;
        if (option->takesValue()) {
            if (i + 1 >= words.size()) {
                return std::string(option->name) + " needs a value (" +
                       std::string(option->valueName) + ")";
            }
            // The next word is taken as the value even if it looks like an option.
            value = words[++i];
        }
        if (Refusal refused = applySettingsOption(settings, *option, value)) {
            return refused;
        }
    }
    return std::nullopt;
}

std::vector<std::string> settingsToOptionWords(const ConversionSettings& record) {
    // Options only ever make records a settings file can load; a record held in memory with a
    // value out of range (a palette level of 9) is printed as it would load.
    ConversionSettings settings = record;
    // After normalising, a palette level of 9 prints as the value it would load as, so the printed
    // words and a loaded file agree.
    normaliseSettings(settings);
    // The printers compare against this fresh record and update it as they emit, so an option is
    // printed only where the target differs from what the words so far give.
    ConversionSettings built;
    Words out;
    for (const SettingsOption& option : settingsOptions()) {
        if (option.print) {
            option.print(settings, built, out);
        }
    }
    // Whatever no named option reaches: reserved bytes, flags other than 0 and 1, palette
    // entry modes above 2, the unused top byte of the zero colour, fields added later.
    const SettingsBytes wanted = settingsToBytes(settings);
    SettingsBytes have = settingsToBytes(built);
    // Any byte still differing after the named options gets its own `--record-byte`; offsets are
    // visited in ascending order and each is printed at most once.
    for (std::size_t offset = 0; offset < wanted.size(); ++offset) {
        if (have[offset] != wanted[offset]) {
            emit(built, out, "--record-byte",
                 std::to_string(offset) + "=" + std::to_string(wanted[offset]));
            // Applying a record byte normalises the whole record, which can change other bytes, so
            // the comparison bytes are rebuilt after each one.
            have = settingsToBytes(built);
        }
    }
    return out;
}

// The words are joined with single spaces and no quoting.
std::string settingsToOptionLine(const ConversionSettings& settings) {
    std::string line;
    for (const std::string& word : settingsToOptionWords(settings)) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

} // namespace tarvelo
