#pragma once

#include <array>

namespace tarvelo {

/// What a control of the settings dialog is.
enum class ControlKind {
    DefaultButton,
    Button,
    GroupBox,
    Text,        ///< static text, left-aligned
    RightText,   ///< static text, right-aligned
    CentredText, ///< static text, centred
    List,        ///< drop-down list without an edit field
    CheckBox,
    Trackbar,     ///< horizontal, without tick marks
    NumberField,  ///< digits only
    SwatchArea,   ///< the palette swatches (a sunken static frame)
    ColourWell,   ///< the zero colour (a sunken static frame)
    ReadOnlyLine, ///< a line of text to select and copy
};

// Controls the template of the original dialog does not have go by names; these numbers stand
// for them in the table.
inline constexpr int EncoderControl = -1;     ///< "cEncoder"
inline constexpr int OptionsLineControl = -2; ///< "cOptions"
inline constexpr int CopyOptionsControl = -3; ///< "cCopyOptions"

/// One control of dialog 104: its number (0 for group boxes and labels nobody addresses), its
/// kind, its text (UTF-8, translatable in the dialog's context), its place in dialog units and,
/// for a value text, the widest text it will show.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x;
    int y;
    int width;
    int height;
    const char* widestText = nullptr;
};

/// Dialog 104 is 323 x 317 dialog units; one more row below holds the command-line options.
inline constexpr int SettingsDialogWidth = 323;
inline constexpr int SettingsDialogHeight = 317;
inline constexpr int OptionsRowHeight = 15;

/// Every control of dialog 104 in creation (and so tab) order, then the options row.
extern const std::array<ControlTemplate, 57> SettingsDialogTemplate;

} // namespace tarvelo
