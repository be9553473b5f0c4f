#include "settings_dialog/ColourChooser.h"

#include <QColorDialog>
#include <QCoreApplication>

namespace tarvelo {

namespace {

QColor toQColor(RgbPixel colour) {
    return {redOf(colour), greenOf(colour), blueOf(colour)};
}

RgbPixel toRgbPixel(const QColor& colour) {
    return makeRgbPixel(static_cast<std::uint32_t>(colour.red()),
                        static_cast<std::uint32_t>(colour.green()),
                        static_cast<std::uint32_t>(colour.blue()));
}

} // namespace

CustomColours& customColours() {
    static CustomColours colours{};
    return colours;
}

std::optional<RgbPixel> DialogColourChooser::chooseColour(QWidget* owner, RgbPixel initial,
                                                          CustomColours& custom) {
    // The toolkit keeps one process-wide row of custom colours; it is loaded from ours before
    // every use, so the program's row is the one the user sees.
    for (int i = 0; i < QColorDialog::customCount() && i < static_cast<int>(custom.size()); ++i) {
        QColorDialog::setCustomColor(i, toQColor(custom[static_cast<std::size_t>(i)]));
    }
    QColorDialog dialog(toQColor(initial), owner);
    dialog.setObjectName(QStringLiteral("colourChooser"));
    const bool chosen = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < QColorDialog::customCount() && i < static_cast<int>(custom.size()); ++i) {
        custom[static_cast<std::size_t>(i)] = toRgbPixel(QColorDialog::customColor(i));
    }
    if (!chosen) {
        return std::nullopt;
    }
    return toRgbPixel(dialog.selectedColor());
}

} // namespace tarvelo
