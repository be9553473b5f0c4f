/*
 * Runs short scripts through the fixture's run, which converts the UTF-8 text to CP932 and
 * executes it against the fixture's current settings. Each test checks the settings the run
 * returns, whether it ended with an error, and the texts left in the recording feedback. A run
 * does not write back into current, so a test sets only the fields it relies on and every case
 * starts from the same record. Feedback accumulates across runs within a test, so it is cleared
 * before the messages of a case are compared. Commands are tried in English and Japanese
 * spellings, and in upper and lower case.
 */
#include "ScriptTestSupport.h"

#include <bit>

namespace tarvelo {
namespace {

using testing::ScriptRunFixture;

// Exact error texts expected in the feedback; BadPalette serves both PALETTE and PALMODE, since a
// bad entry number in PALMODE reports it rather than BadEntryMode.
const std::string BadSyntax = "文法が不正です。";
const std::string BadScreen = "画面モードの指定が異常です。";
const std::string BadPalette = "パレット設定が異常です。";
const std::string BadEntryMode = "パレットの動作モード指定が異常です。";
const std::string BadFlagName = "フラグ名の指定が異常です。";
const std::string BadFlagValue = "フラグ値の指定が異常です。";
const std::string BadSelection = "選色モードの指定値が異常です。";

using SettingCommandTest = ScriptRunFixture;

// The argument is an expression: 2*4 gives 8 and 0CH reads as hexadecimal 12, so both map like the
// literals. Accepted numbers 5, 7, 8, 10, 11 and 12 map to modes 0 to 4, with 10 and 11 sharing
// mode 3.
TEST_F(SettingCommandTest, ScreenNumbers) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t mode;
    };
    const Case cases[] = {
        {"SCREEN 5", true, 0},    {"SCREEN 7", true, 1},   {"SCREEN 8", true, 2},
        {"SCREEN 10", true, 3},   {"SCREEN 11", true, 3},  {"SCREEN 12", true, 4},
        {"SCREEN 2*4", true, 2},  {"SCREEN 0CH", true, 4}, {"SCREEN 6", false, 0},
        {"SCREEN -5", false, 0},  {"SCREEN=5", false, 0},  {"SCREEN", false, 0},
        {"SCREEN 7/0", false, 0},
    };
    // Starting from mode 0 lets each rejected case show that the mode was left alone, which is why
    // failing rows expect mode 0.
    current.screenMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        feedback.messages.clear();
        const ScriptRunResult result = run(c.text);
        EXPECT_EQ(result.endedWithError, !c.ok);
        EXPECT_EQ(result.settings.screenMode, c.mode);
        EXPECT_EQ(feedback.texts(),
                  c.ok ? std::vector<std::string>{} : std::vector<std::string>{BadScreen});
    }
    // Written together with its number, SCREEN is one word that is no command.
    feedback.messages.clear();
    // The run stops at offset 7, the length of the joined word SCREEN5.
    const ScriptRunResult joined = run("SCREEN5");
    EXPECT_EQ(feedback.texts(), std::vector<std::string>{BadSyntax});
    EXPECT_EQ(joined.stopPosition, 7u);
}

TEST_F(SettingCommandTest, PaletteSetsOneEntryOrNothing) {
    // Arguments are entry, red, green, blue, so "3, 7, 0, 7" gives red 7, green 0 and blue 7;
    // blanks around the commas are allowed.
    ScriptRunResult result = run("PALETTE 3, 7, 0, 7\nPALETTE 15 ,1,2 , 3");
    EXPECT_FALSE(result.endedWithError);
    EXPECT_EQ(result.settings.palette[3], (PaletteEntry{.green = 0, .red = 7, .blue = 7}));
    EXPECT_EQ(result.settings.palette[15], (PaletteEntry{.green = 2, .red = 1, .blue = 3}));

    // An entry above 15, a level above 7, negative numbers, too few arguments, a missing comma, a
    // non-numeric level and no arguments all report BadPalette and keep the palette.
    for (const char* text :
         {"PALETTE 16, 0, 0, 0", "PALETTE 3, 8, 0, 0", "PALETTE -1,0,0,0", "PALETTE 3, 0, 0, -1",
          "PALETTE 3, 1, 1", "PALETTE 3 1, 1, 1", "PALETTE 3, 1, 1, X", "PALETTE"}) {
        SCOPED_TRACE(text);
        feedback.messages.clear();
        result = run(text);
        EXPECT_TRUE(result.endedWithError);
        EXPECT_EQ(result.settings.palette, current.palette);
        EXPECT_EQ(feedback.texts(), std::vector<std::string>{BadPalette});
    }
}

TEST_F(SettingCommandTest, PaletteModeKeywords) {
    // NOUSE and 未使用 give 1, CUSTOM and 指定 give 2, 自動 gives 0, whatever the case; 1+1+1+1 sets
    // entry 4 to 2, and the last line sets it back to 0, so the later command wins.
    ScriptRunResult result =
        run("PALMODE 0, NOUSE\nPALMODE 1,custom\nPALMODE 2 , 指定\nPALMODE 3,未使用\n"
            "PALMODE 1+1+1+1, Custom\nPALMODE 4,自動");
    EXPECT_FALSE(result.endedWithError);
    const std::array<std::uint8_t, 5> expected = {1, 2, 2, 1, 0};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(result.settings.paletteEntryMode[k], expected[k]) << "entry " << k;
    }

    struct Case {
        const char* text;
        std::string message;
    };
    // A bad or missing entry number reports BadPalette even when a keyword follows; an unknown,
    // empty or missing keyword reports BadEntryMode.
    const Case cases[] = {
        {"PALMODE 16, AUTO", BadPalette},   {"PALMODE , AUTO", BadPalette},
        {"PALMODE 2, FIXED", BadEntryMode}, {"PALMODE 2,", BadEntryMode},
        {"PALMODE 2", BadEntryMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        feedback.messages.clear();
        result = run(c.text);
        EXPECT_TRUE(result.endedWithError);
        EXPECT_EQ(result.settings.paletteEntryMode, current.paletteEntryMode);
        EXPECT_EQ(feedback.texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(SettingCommandTest, CutOffErrorRange) {
    // CUTERR accepts 0 to 255 inclusive: both bounds pass, while 256, -1 and a missing value fail
    // with the same message.
    EXPECT_EQ(run("CUTERR 255").settings.cutOffError, 255u);
    EXPECT_EQ(run("切り捨て誤差 0").settings.cutOffError, 0u);
    for (const char* text : {"CUTERR 256", "CUTERR -1", "CUTERR"}) {
        SCOPED_TRACE(text);
        feedback.messages.clear();
        EXPECT_TRUE(run(text).endedWithError);
        EXPECT_EQ(feedback.texts(), std::vector<std::string>{"切り捨て誤差の値指定が異常です。"});
    }
}

TEST_F(SettingCommandTest, DiffusionCoefficientInThousandthsInSinglePrecision) {
    struct Case {
        const char* text;
        std::int32_t thousandths;
    };
    const Case cases[] = {{"GOSAVAL 430", 430},
                          {"GOSAVAL 0", 0},
                          {"GOSAVAL 500", 500},
                          {"誤差拡散係数 1", 1},
                          {"GOSAVAL 333", 333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both factors as single-precision floats, the product rounded once to single.
        volatile float factor = 0.001f;
        // expected is one single-precision product; comparing bit patterns through bit_cast also
        // tells +0 from -0, which a float comparison would not, so GOSAVAL 0 must give +0.
        const float expected = static_cast<float>(c.thousandths) * factor;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(run(c.text).settings.diffusionCoefficient),
                  std::bit_cast<std::uint32_t>(expected));
    }
    // 430 x 0.001f rounds to the very float the default record stores for 0.43.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(run("GOSAVAL 430").settings.diffusionCoefficient),
              0x3EDC28F6u);
    // 500 gives exactly 0.5f, the largest accepted coefficient.
    EXPECT_EQ(run("GOSAVAL 500").settings.diffusionCoefficient, 0.5f);

    // A distinctive 0.25 shows that the rejected values 501 and -1, just outside 0 to 500, leave
    // the coefficient untouched.
    current.diffusionCoefficient = 0.25f;
    for (const char* text : {"GOSAVAL 501", "GOSAVAL -1"}) {
        SCOPED_TRACE(text);
        feedback.messages.clear();
        const ScriptRunResult result = run(text);
        EXPECT_TRUE(result.endedWithError);
        EXPECT_EQ(result.settings.diffusionCoefficient, 0.25f);
        EXPECT_EQ(feedback.texts(), std::vector<std::string>{"誤差拡散係数の指定値が異常です。"});
    }
}

TEST_F(SettingCommandTest, SelectionModeNeedsAnExpressionBeforeItsKeyword) {
    // MAX gives 1, while 分散 and scatter give 0; the expression is evaluated, as 1/0 fails below,
    // but in these cases the keyword alone decides the mode.
    EXPECT_EQ(run("SELCOLMODE 0, MAX").settings.colorSelectMode, 1u);
    // Mode 1 is set first so that a result of 0 is a visible change and failures can be checked
    // against 1.
    current.colorSelectMode = 1;
    EXPECT_EQ(run("選色モード 99*2, 分散").settings.colorSelectMode, 0u);
    EXPECT_EQ(run("SELCOLMODE 0, scatter").settings.colorSelectMode, 0u);
    // A keyword without an expression, an unknown keyword, an empty keyword and a division by zero
    // all report BadSelection and keep mode 1.
    for (const char* text :
         {"SELCOLMODE MAX", "SELCOLMODE 0, MIN", "SELCOLMODE 0,", "SELCOLMODE 1/0, MAX"}) {
        SCOPED_TRACE(text);
        feedback.messages.clear();
        const ScriptRunResult result = run(text);
        EXPECT_TRUE(result.endedWithError);
        EXPECT_EQ(result.settings.colorSelectMode, 1u);
        EXPECT_EQ(feedback.texts(), std::vector<std::string>{BadSelection});
    }
}

TEST_F(SettingCommandTest, DitherCombinationAndAlgorithmKeywords) {
    struct Case {
        const char* text;
        std::uint32_t ditherCombine;
        std::uint32_t algorithm;
    };
    // Starting values 0 and 1 show which field a command changed: DITHERADD cases keep algorithm 1
    // and ALGOMODE cases keep dither combination 0.
    current.ditherCombine = 0;
    current.naturalImageAlgorithm = 1;
    // Aliases select the same value: NONE and 同位相 both give dither combination 1, ntsc2 and ＮＴＳＣ改
    // both give algorithm 4, and NONE gives algorithm 0.
    const Case cases[] = {
        {"DITHERADD NONE", 1, 1},      {"DITHERADD x", 2, 1},         {"ディザ加算 Ｙずらし", 3, 1},
        {"DITHERADD 同位相", 1, 1},    {"ALGOMODE NONE", 0, 0},       {"ALGOMODE ntsc2", 0, 4},
        {"自然画生成 パワフル", 0, 2}, {"ALGOMODE ＮＴＳＣ改", 0, 4}, {"ALGOMODE 無し", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScriptRunResult result = run(c.text);
        EXPECT_FALSE(result.endedWithError);
        EXPECT_EQ(result.settings.ditherCombine, c.ditherCombine);
        EXPECT_EQ(result.settings.naturalImageAlgorithm, c.algorithm);
    }
    // Feedback is not cleared in the loop above, so comparing exactly these two texts also proves
    // that the accepted cases left no message.
    run("DITHERADD ROTATION");
    run("ALGOMODE");
    EXPECT_EQ(feedback.texts(),
              (std::vector<std::string>{"ディザ加算方法の指定が異常です。",
                                        "自然画生成アルゴリズムの指定が異常です。"}));
}

TEST_F(SettingCommandTest, EncoderKeywords) {
    struct Case {
        const char* text;
        bool ok;
        std::uint8_t encoder;
    };
    // Within one script the last ENCODER line wins, and 標準 selects EncoderSpecified like
    // SPECIFIED; a rejected keyword or number leaves the 7.
    const Case cases[] = {
        {"ENCODER PERCEPTUAL", true, EncoderPerceptual},
        {"エンコーダ 知覚", true, EncoderPerceptual},
        {"encoder perceptual\nENCODER SPECIFIED", true, EncoderSpecified},
        {"ENCODER 知覚\nエンコーダ 標準", true, EncoderSpecified},
        {"ENCODER FAST", false, 7},
        {"ENCODER 1", false, 7},
        {"ENCODER", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        feedback.messages.clear();
        current.encoder = 7; // a value no keyword gives, so that every change shows
        const ScriptRunResult result = run(c.text);
        EXPECT_EQ(result.endedWithError, !c.ok);
        EXPECT_EQ(result.settings.encoder, c.encoder);
        EXPECT_EQ(feedback.texts(), c.ok
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{"エンコーダの指定が異常です。"});
    }
}

TEST_F(SettingCommandTest, EveryFlagNameSetsItsOwnByteOfTheRecord) {
    struct Case {
        const char* english;
        const char* japanese;
        std::size_t offset; // where the flag lives in the stored record
    };
    // Offsets are byte positions in the record that settingsToBytes produces; each flag must
    // change exactly that byte and no other.
    const Case cases[] = {
        {"GOSA", "誤差拡散", 8},
        {"INTERACE", "インターレース", 9},
        {"PALNOCHG", "固定パレット", 20},
        {"RESIZE", "サイズ調節", 21},
        {"AUTONAME", "自動ファイル名", 220},
        {"COLORRECALC", "色差再計算", 228},
        {"ZERONOUSE", "ゼロ使用不可", 264},
        {"TILE", "タイル", 284},
    };
    for (const Case& c : cases) {
        // The English and Japanese names of a flag must address the same byte.
        for (const std::string name : {c.english, c.japanese}) {
            SCOPED_TRACE(name);
            // The flag's byte is forced to 0 by a round trip through the bytes, so ON has
            // something to change whatever the default holds.
            current = ConversionSettings{};
            SettingsBytes before = settingsToBytes(current);
            before[c.offset] = 0;
            current = settingsFromBytes(before);
            const ScriptRunResult on = run("SETFLAG " + name + "=ON");
            SettingsBytes expected = before;
            expected[c.offset] = 1;
            EXPECT_EQ(settingsToBytes(on.settings), expected);
            // The ON result becomes current so that フラグ with a comma and false is checked to
            // restore the exact original bytes.
            current = on.settings;
            EXPECT_EQ(settingsToBytes(run("フラグ " + name + ",false").settings), before);
        }
    }
}

TEST_F(SettingCommandTest, FlagSeparatorsAndFailures) {
    // Interlace starts at 0 so each spelling visibly turns it on: = or a comma separates name and
    // value, blanks and line breaks may surround it, and name and value may be lower case.
    current.interlace = 0;
    for (const char* text : {"SETFLAG INTERACE=ON", "SETFLAG INTERACE , ON",
                             "SETFLAG interace= true", "SETFLAG INTERACE\n=\nON"}) {
        SCOPED_TRACE(text);
        const ScriptRunResult result = run(text);
        EXPECT_FALSE(result.endedWithError);
        EXPECT_EQ(result.settings.interlace, 1);
    }
    struct Case {
        const char* text;
        std::string message;
    };
    // INTERLACE is not a flag name; only the spelling INTERACE is accepted.
    const Case cases[] = {
        {"SETFLAG INTERLACE=ON", BadFlagName}, {"SETFLAG =ON", BadFlagName},
        {"SETFLAG GOSA", BadFlagName},     // the end of the text right after the name
        {"SETFLAG GOSA ", BadFlagValue},   // only blanks up to the end
        {"SETFLAG GOSA ON", BadFlagValue}, // "O" is taken as the separator
        {"SETFLAG GOSA=", BadFlagValue},       {"SETFLAG GOSA=YES", BadFlagValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        feedback.messages.clear();
        const ScriptRunResult result = run(c.text);
        EXPECT_TRUE(result.endedWithError);
        // Each failure leaves the whole record equal to current.
        EXPECT_EQ(result.settings, current);
        EXPECT_EQ(feedback.texts(), std::vector<std::string>{c.message});
    }
}

} // namespace
} // namespace tarvelo
