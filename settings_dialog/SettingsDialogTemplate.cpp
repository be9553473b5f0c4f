/*
 * Lays out every control of the settings dialog as one constant table, listed in creation order,
 * which is also tab order. Each row gives a control's number, kind, translatable text and place in
 * dialog units. Three value texts also give the widest text they will show, so their space can be
 * sized before any value is set. The three rows with negative numbers stand for the named controls
 * that sit outside the original layout: the encoder box, the options line and its copy button.
 */
#include "settings_dialog/SettingsDialogTemplate.h"

#include <QtGlobal>

namespace tarvelo {

// The macro leaves each text untouched here and only marks it for translation extraction. The
// context string matches the class name that tr() uses inside tarvelo::SettingsDialog, so a
// run-time lookup in that class finds these entries; under any other context the lookups would
// find nothing.
#define DIALOG_TEXT(text) QT_TRANSLATE_NOOP("tarvelo::SettingsDialog", text)

using enum ControlKind;

// The element count 57 is fixed here and in the header's extern declaration, so adding or removing
// a row means changing both. With fewer rows, the rest would be zero-filled as id-0 default
// buttons with no text; with more, it would not compile. Value texts such as "0.5" and "COLOR=0"
// are not wrapped in DIALOG_TEXT, so they are never offered for translation.
const std::array<ControlTemplate, 57> SettingsDialogTemplate = {{
    {1, DefaultButton, DIALOG_TEXT("OK"), 258, 7, 60, 14},
    {2, Button, DIALOG_TEXT("ｷｬﾝｾﾙ"), 258, 24, 60, 14},
    {3, Button, DIALOG_TEXT("ﾌｧｲﾙに保存(&S)..."), 258, 41, 60, 14},
    {4, Button, DIALOG_TEXT("ﾌｧｲﾙから読む(&L)..."), 258, 58, 60, 14},

    {0, GroupBox, DIALOG_TEXT("出力モード"), 5, 5, 249, 63},
    {0, Text, DIALOG_TEXT("MSX側ﾓｰﾄﾞ"), 10, 20, 79, 10},
    {1024, List, nullptr, 89, 17, 153, 69},
    {0, Text, DIALOG_TEXT("出力先"), 11, 35, 78, 9},
    {1029, List, nullptr, 89, 33, 153, 62},
    // The encoder choice sits in the group's unused bottom row.
    {EncoderControl, CheckBox, DIALOG_TEXT("知覚的エンコーダ(&E)"), 89, 51, 153, 11},

    {0, GroupBox, DIALOG_TEXT("変換設定"), 5, 72, 313, 97},
    {0, Text, DIALOG_TEXT("ディザパターン"), 14, 86, 73, 10},
    {1028, List, nullptr, 89, 83, 83, 60},
    {0, Text, DIALOG_TEXT("色再現精度"), 183, 86, 65, 8},
    {1032, List, nullptr, 250, 83, 61, 63},
    {0, Text, DIALOG_TEXT("ディザ加算方法"), 14, 100, 73, 10},
    {1033, List, nullptr, 89, 98, 83, 60},
    {1001, CheckBox, DIALOG_TEXT("誤差拡散"), 15, 113, 58, 11},
    {0, RightText, DIALOG_TEXT("誤差係数"), 115, 115, 70, 9},
    {1010, Trackbar, nullptr, 189, 113, 98, 12},
    {1017, Text, "0.5", 289, 115, 20, 8, "0.500"},
    {0, RightText, DIALOG_TEXT("切捨誤差"), 115, 125, 69, 9},
    {1018, Trackbar, nullptr, 189, 125, 98, 12},
    {1019, Text, "20", 289, 125, 17, 8, "255"},
    {1012, CheckBox, DIALOG_TEXT("インターレース"), 14, 139, 58, 11},
    {1021, CheckBox, DIALOG_TEXT("サイズ調節"), 88, 139, 56, 11},
    {1025, CheckBox, DIALOG_TEXT("ファイル名自動決定"), 14, 151, 71, 11},
    {1027, CheckBox, DIALOG_TEXT("色差(JK)の再計算"), 88, 151, 68, 11},
    {0, Text, DIALOG_TEXT("自然画生成ｱﾙｺﾞﾘｽﾞﾑ"), 165, 140, 80, 8},
    {1026, List, nullptr, 165, 149, 107, 54},

    {0, GroupBox, DIALOG_TEXT("パレット設定"), 5, 171, 313, 140},
    {1020, CheckBox, DIALOG_TEXT("パレット多分布選色"), 14, 182, 72, 11},
    {1034, CheckBox, DIALOG_TEXT("0番を使わない"), 94, 183, 108, 8},
    {1005, CheckBox, DIALOG_TEXT("全固定パレット"), 14, 194, 52, 11},
    {1035, CheckBox, DIALOG_TEXT("50%:50%の網ﾀｲﾙ"), 94, 195, 60, 8},
    {1031, Button, DIALOG_TEXT("全て同じ許可(&A)"), 238, 180, 72, 11},
    {1030, List, nullptr, 238, 193, 73, 76},
    {1009, Text, "COLOR=0", 195, 194, 32, 11, "COLOR=15"},
    {0, Text, DIALOG_TEXT("ｾﾞﾛ化"), 15, 209, 74, 9},
    {1038, List, nullptr, 89, 207, 112, 52},
    {1037, Button, DIALOG_TEXT("ゼロ化色(&C)"), 132, 225, 69, 12},
    {1041, ColourWell, nullptr, 203, 226, 25, 11},
    {1039, NumberField, nullptr, 232, 225, 32, 12},
    {0, CentredText, ",", 267, 227, 8, 8},
    {1040, NumberField, nullptr, 275, 225, 32, 12},
    {1013, SwatchArea, nullptr, 25, 244, 131, 36},
    {1006, Trackbar, nullptr, 167, 244, 81, 12},
    {1014, CentredText, "R=0", 251, 245, 22, 10},
    {1007, Trackbar, nullptr, 167, 258, 81, 12},
    {1015, CentredText, "G=0", 251, 259, 22, 10},
    {1008, Trackbar, nullptr, 167, 272, 81, 12},
    {1016, CentredText, "B=0", 251, 273, 22, 10},
    {0, Text, DIALOG_TEXT("パレット出力"), 14, 291, 75, 9},
    {1022, List, nullptr, 89, 289, 140, 57},
    {1023, Button, DIALOG_TEXT("ﾊﾟﾚｯﾄ読み込み(&P)"), 233, 290, 76, 12},

    // The options for tarvelo-cli that make the same record, under the template.
    {OptionsLineControl, ReadOnlyLine, nullptr, 5, 315, 249, 12},
    {CopyOptionsControl, Button, DIALOG_TEXT("コピー"), 258, 315, 60, 12},
}};

#undef DIALOG_TEXT

} // namespace tarvelo
