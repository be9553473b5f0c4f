#pragma once

#include "engine/ConversionSettings.h"
#include "engine/UserFeedback.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvelo {

class ProgramState;
struct SourcePictureSlot;

/// A picture taken from the clipboard as a packed DIB block. `rowsOffset` is where the pixel
/// rows start when the clipboard said so (a BMP file's header does), counted from the block's
/// start; nothing when the rows follow the colour table.
struct ClipboardPicture {
    std::vector<std::uint8_t> dibBlock;
    std::optional<std::uint32_t> rowsOffset;
};

/// Everything the desktop program asks of the person and the desktop besides messages and file
/// prompts: the progress box, the about box, the settings dialog, the clipboard and the windows
/// that other commands open. The Qt program implements it with widgets; tests record the calls
/// and answer from queues, so every command runs without a window.
class DesktopFeedback : public UserFeedback {
public:
    /// Opens the progress box (modeless, no owner, no close box) with `text` shown as it is and
    /// the bar at 0 of 0..100. At most one is open; opening again only sets text and bar.
    virtual void openProgressBox(std::string_view text) = 0;
    /// The text of the open progress box (nothing when none is open).
    virtual void setProgressText(std::string_view text) = 0;
    /// Moves the bar of the open progress box to `percent` (0..100) and lets the box repaint
    /// at once, without taking any input. Nothing when no box is open.
    virtual void setProgressPercent(std::int32_t percent) = 0;
    virtual void closeProgressBox() = 0;

    /// The about box, modal over the main window.
    virtual void showAboutBox() = 0;

    /// The settings dialog on a copy of `record` under `caption`, modal over `owner`. The
    /// edited record when it was closed with OK, nothing when cancelled.
    virtual std::optional<ConversionSettings> editSettings(const ConversionSettings& record,
                                                           std::string_view caption,
                                                           MessageOwner owner) = 0;

    /// Whether the clipboard holds a picture that Paste can take.
    virtual bool clipboardHasPicture() const = 0;
    /// A copy of the clipboard's picture, or nothing when it holds none.
    virtual std::optional<ClipboardPicture> clipboardPicture() = 0;

    /// Shows the original-picture window with a copy of a source picture.
    virtual void showOriginalPicture(const SourcePictureSlot& source) = 0;
    /// Runs the script window modally over the main window; it converts through `state`.
    virtual void runScriptWindow(ProgramState& state) = 0;
};

} // namespace tarvelo
