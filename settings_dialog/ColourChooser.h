#pragma once

#include "engine/RgbPixel.h"

#include <array>
#include <optional>

class QWidget;

namespace tarvelo {

/// The 16 custom colours of the colour chooser: all black when the program starts, kept from one
/// use of the chooser to the next for the life of the program.
using CustomColours = std::array<RgbPixel, 16>;
CustomColours& customColours();

/// Asks for a colour. The desktop program shows the toolkit's colour dialog; tests answer
/// without one.
class ColourChooser {
public:
    virtual ~ColourChooser() = default;

    /// Starts at `initial` with `custom` as the custom colours, and writes back whatever custom
    /// colours the user left. Returns the chosen colour, or nothing when the user cancelled.
    virtual std::optional<RgbPixel> chooseColour(QWidget* owner, RgbPixel initial,
                                                 CustomColours& custom) = 0;
};

/// The toolkit's colour dialog, modal to `owner`, with its custom colours shown from the start.
class DialogColourChooser : public ColourChooser {
public:
    std::optional<RgbPixel> chooseColour(QWidget* owner, RgbPixel initial,
                                         CustomColours& custom) override;
};

} // namespace tarvelo
