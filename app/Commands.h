#pragma once

namespace tarvelo {

/// The main window's commands, numbered as menu 102 and accelerator table 107 number them
/// (the numbers also name the actions: "action40001").
enum class Command : int {
    Open = 40001,
    Exit = 40002,
    Settings = 40003,
    About = 40004,
    RestoreDefaults = 40005,
    NextPreview = 40006,
    PreviousPreview = 40007,
    ClearPreview = 40008,
    Save = 40009,
    Reconvert = 40010,
    ClearAllPreviews = 40011,
    Paste = 40013,
    SaveAs = 40015,
    ToggleSourceView = 40016,
    ToggleSettingsText = 40017,
    ShowOriginalPicture = 40018,
    ScriptMode = 40020,
};

} // namespace tarvelo
