/*
 * Builds the settings dialog from its control template and keeps a working copy of the conversion
 * settings that every reaction edits. Controls are made, placed in dialog units of the dialog
 * font, registered by id and then wired to reactions; only when the swatch picture has a non-empty
 * size does refreshControls write the whole record into them, with their signals blocked. The
 * Flags and Lists tables tie control ids to record fields and serve both the refresh and the
 * reactions. After each edit, a reaction updates the labels, swatches or enable states that depend
 * on it, and then the command-line row. runSettingsDialog hands back the copy only when the dialog
 * is accepted.
 */
#include "settings_dialog/SettingsDialog.h"

#include "engine/SettingsNames.h"
#include "formats/FormatMessages.h"
#include "settings_dialog/ColourChooser.h"
#include "settings_dialog/DialogUnits.h"
#include "settings_dialog/EnableRules.h"
#include "settings_dialog/SettingsDialogTemplate.h"
#include "settings_dialog/SwatchWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tarvelo {

namespace {

using FlagField =
    std::variant<std::uint8_t ConversionSettings::*, std::uint32_t ConversionSettings::*>;

// Ties a check box id to the field it flips; the variant lets one table hold both 8-bit and 32-bit
// fields, read and written through std::visit.
struct FlagBinding {
    int id;
    FlagField field;
};

// The check boxes in the order a refresh sets them; each is checked when its field is not 0.
const std::array<FlagBinding, 10> Flags = {{
    {1001, &ConversionSettings::errorDiffusion},
    {1012, &ConversionSettings::interlace},
    {1005, &ConversionSettings::allFixedPalette},
    {1020, &ConversionSettings::colorSelectMode},
    {1021, &ConversionSettings::resize},
    {1025, &ConversionSettings::autoFileName},
    {1027, &ConversionSettings::jkRecalc},
    {1034, &ConversionSettings::skipColorZero},
    {1035, &ConversionSettings::meshTile},
    {EncoderControl, &ConversionSettings::encoder},
}};

// Ties a drop-down list to its item names and its field; an item's position plus firstValue is the
// stored value.
struct ListBinding {
    int id;
    std::span<const std::string_view> (*names)();
    std::uint32_t ConversionSettings::*field; ///< none for 1030, the selected entry's mode
    std::uint32_t firstValue;                 ///< the field value of the first item
};

// The lists in the order a refresh fills and selects them.
const std::array<ListBinding, 9> Lists = {{
    {1024, screenModeNames, &ConversionSettings::screenMode, 0},
    {1022, paletteOutputNames, &ConversionSettings::paletteOutput, 0},
    {1026, naturalImageAlgorithmNames, &ConversionSettings::naturalImageAlgorithm, 0},
    {1028, ditherPatternNames, &ConversionSettings::ditherPattern, 0},
    {1029, outputTargetNames, &ConversionSettings::outputTarget, 1},
    {1032, colorPrecisionNames, &ConversionSettings::colorPrecision, 0},
    {1033, ditherCombineNames, &ConversionSettings::ditherCombine, 0},
    {1030, paletteEntryModeNames, nullptr, 0},
    {1038, zeroModeNames, &ConversionSettings::zeroMode, 0},
}};

constexpr int CoefficientControl = 1010;
constexpr int CutOffControl = 1018;

// Any non-zero value counts as on, whatever the field's width.
bool isOn(const ConversionSettings& settings, const FlagField& field) {
    return std::visit([&](auto member) { return settings.*member != 0; }, field);
}

// Any non-zero value becomes 0 and 0 becomes 1, so a hand-made 5 is cleared on the first click.
void invert(ConversionSettings& settings, const FlagField& field) {
    std::visit([&](auto member) { settings.*member = settings.*member == 0 ? 1 : 0; }, field);
}

// Object names for lookup by name: the three named controls get fixed names, and the rest get "c"
// followed by the id, as in c1024.
QString controlName(int id) {
    switch (id) {
    case EncoderControl:
        return QStringLiteral("cEncoder");
    case OptionsLineControl:
        return QStringLiteral("cOptions");
    case CopyOptionsControl:
        return QStringLiteral("cCopyOptions");
    default:
        return QStringLiteral("c%1").arg(id);
    }
}

QString dialogText(const char* text) {
    return QCoreApplication::translate("tarvelo::SettingsDialog", text);
}

// The name is copied into a std::string because translate needs a null-terminated string, and a
// string_view need not be one.
QString nameText(std::string_view name) {
    return QCoreApplication::translate("tarvelo::SettingsNames", std::string(name).c_str());
}

/// The list position that shows `value`, -1 (no selection) for a value without an item.
int listPosition(std::uint32_t value, std::uint32_t firstValue, int count) {
    // The first test keeps the unsigned subtraction from wrapping: the output target list starts
    // at 1, so a value of 0 gives -1 rather than a huge position, and a value of 3 gives position
    // 2 when the list has at least three items.
    if (value < firstValue || value - firstValue >= static_cast<std::uint32_t>(count)) {
        return -1;
    }
    return static_cast<int>(value - firstValue);
}

/// `diffusionCoefficient` in thousandths, truncated toward zero; a value that is not a number
/// counts as 0.
int coefficientThousandths(float coefficient) {
    // The negated comparison also catches NaN, which compares false with everything, as well as
    // negative values.
    if (!(coefficient >= 0.0f)) {
        return 0;
    }
    // Large values are capped before the multiplication, so the conversion to int cannot overflow;
    // 0.25 gives 250.
    if (coefficient >= 1000000.0f) {
        return 1000000000;
    }
    return static_cast<int>(coefficient * 1000.0f);
}

QString coefficientText(int thousandths) {
    // Three digits after "0.", padded with zeros: 250 gives 0.250 and 5 gives 0.005.
    return QString::asprintf("0.%03d", thousandths);
}

QString unsignedText(std::int32_t value) {
    // The bits are shown unsigned, so -1 reads 4294967295, the form that editCoordinate reads
    // back.
    return QString::number(static_cast<std::uint32_t>(value));
}

std::vector<FileFilter> settingsFileFilters() {
    return {{dialogText("Tarvelo設定ﾌｧｲﾙ(*.TVL)").toStdString(), "*.TVL"}};
}

QWidget* makeControl(const ControlTemplate& controlTemplate, QWidget* parent) {
    // Template texts go through translation; a null text gives an empty caption.
    const QString text =
        controlTemplate.text != nullptr ? dialogText(controlTemplate.text) : QString();
    switch (controlTemplate.kind) {
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(true);
        return button;
    }
    case ControlKind::Button:
        return new QPushButton(text, parent);
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::Text:
    case ControlKind::RightText:
    case ControlKind::CentredText: {
        auto* label = new QLabel(text, parent);
        // Plain text, so that characters in a caption are never taken as rich-text markup.
        label->setTextFormat(Qt::PlainText);
        const Qt::Alignment horizontal = controlTemplate.kind == ControlKind::Text ? Qt::AlignLeft
                                         : controlTemplate.kind == ControlKind::RightText
                                             ? Qt::AlignRight
                                             : Qt::AlignHCenter;
        label->setAlignment(horizontal | Qt::AlignTop);
        return label;
    }
    case ControlKind::List:
        return new QComboBox(parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::Trackbar: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setTickPosition(QSlider::NoTicks);
        return slider;
    }
    case ControlKind::NumberField: {
        auto* field = new QLineEdit(parent);
        // Accepts only digits, including none at all, so the field can be empty; editCoordinate
        // turns an empty field into 0.
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
        return field;
    }
    case ControlKind::SwatchArea:
        return new SwatchArea(parent);
    case ControlKind::ColourWell:
        return new ColourWell(parent);
    case ControlKind::ReadOnlyLine: {
        auto* line = new QLineEdit(parent);
        line->setReadOnly(true);
        return line;
    }
    }
    return nullptr;
}

// The template was measured in the original dialog font; where the font standing in for it
// sets a check box or a label wider than its place, the place grows (away from the side the
// text is aligned to) so that no text is cut off.
void widenToText(const QWidget& widget, const ControlTemplate& controlTemplate, QRect& place) {
    // Only left-aligned labels, check boxes and right-aligned labels can grow; the width wanted is
    // the larger of the size hint and the advance of widestText plus 2 pixels.
    const bool growsLeft = controlTemplate.kind == ControlKind::RightText;
    if (controlTemplate.kind != ControlKind::CheckBox &&
        controlTemplate.kind != ControlKind::Text && !growsLeft) {
        return;
    }
    int needed = widget.sizeHint().width();
    if (controlTemplate.widestText != nullptr) {
        needed = std::max(needed, widget.fontMetrics().horizontalAdvance(
                                      QString::fromUtf8(controlTemplate.widestText)) +
                                      2);
    }
    if (needed <= place.width()) {
        return;
    }
    // A right-aligned label keeps its right edge: a place at left 100 with width 50 (right 149)
    // that needs 70 becomes left 80 with width 70.
    if (growsLeft) {
        place.setLeft(place.right() + 1 - needed);
    } else {
        place.setWidth(needed);
    }
}

} // namespace

// The window flags ask for a title bar, a system menu and a close button only.
SettingsDialog::SettingsDialog(const ConversionSettings& record, const QString& caption,
                               UserFeedback& prompts, ColourChooser& chooser, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_settings(record), m_prompts(prompts), m_chooser(chooser) {
    setObjectName(QStringLiteral("dialog104"));
    setWindowTitle(caption);
    // The font is set before building, because the dialog units and the list height are measured
    // from it.
    setFont(dialogFont());
    buildControls();
    // Connections are made after building, since they look controls up by id.
    connectReactions();
    connectPaletteEditor();

    // The swatch picture is as big as the swatch area's inside. Without it nothing is filled
    // in: the controls keep their initial state and change only as the user operates them.
    m_swatches = QImage(m_swatchArea->contentsRect().size(), QImage::Format_RGB32);
    // The area is given the address of the member picture, which lives as long as the dialog.
    m_swatchArea->setImage(&m_swatches);
    if (!m_swatches.isNull()) {
        refreshControls();
    }
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::buildControls() {
    const DialogUnits units(font());
    // A closed drop-down list is one line high; its template height is the dropped list's.
    const int listHeight = fontMetrics().height() + 8;
    for (const ControlTemplate& controlTemplate : SettingsDialogTemplate) {
        QWidget* widget = makeControl(controlTemplate, this);
        QRect place = units.rect(controlTemplate.x, controlTemplate.y, controlTemplate.width,
                                 controlTemplate.height);
        if (controlTemplate.kind == ControlKind::List) {
            place.setHeight(listHeight);
        }
        widenToText(*widget, controlTemplate, place);
        widget->setGeometry(place);
        if (controlTemplate.kind == ControlKind::GroupBox) {
            // Group boxes go to the back, so controls inside their frame stay on top whichever
            // comes first in the template.
            widget->lower();
        }
        // Controls with id 0 are created and parented but never looked up.
        if (controlTemplate.id != 0) {
            widget->setObjectName(controlName(controlTemplate.id));
            m_controls[controlTemplate.id] = widget;
        }
    }
    // These casts rely on the template making 1013 a swatch area and 1041 a colour well.
    m_swatchArea = static_cast<SwatchArea*>(control(1013));
    m_colourWell = static_cast<ColourWell*>(control(1041));
    // The fixed size adds the command-line row below the template's own height.
    setFixedSize(units.x(SettingsDialogWidth), units.y(SettingsDialogHeight + OptionsRowHeight));
}

void SettingsDialog::connectReactions() {
    // Buttons 1 and 2 end the dialog; buttons 3 and 4 save and load a settings file.
    connect(controlAs<QPushButton>(1), &QPushButton::clicked, this, &QDialog::accept);
    connect(controlAs<QPushButton>(2), &QPushButton::clicked, this, &QDialog::reject);
    connect(controlAs<QPushButton>(3), &QPushButton::clicked, this, [this] { saveToFile(); });
    connect(controlAs<QPushButton>(4), &QPushButton::clicked, this, [this] { loadFromFile(); });
    connect(controlAs<QPushButton>(1037), &QPushButton::clicked, this,
            [this] { chooseZeroColour(); });
    connect(controlAs<QPushButton>(CopyOptionsControl), &QPushButton::clicked, this,
            [this] { copyOptionsLine(); });
    for (const FlagBinding& flag : Flags) {
        // clicked comes only from the user, so setChecked during a refresh does not flip the field
        // back.
        connect(controlAs<QCheckBox>(flag.id), &QCheckBox::clicked, this,
                [this, id = flag.id] { toggleFlag(id); });
    }
    // `activated` comes only from the user, as the reactions must; a refresh selects silently.
    for (const ListBinding& list : Lists) {
        // The entry-mode list 1030 has no field here; the palette editor connects it.
        if (list.field != nullptr) {
            connect(controlAs<QComboBox>(list.id), &QComboBox::activated, this,
                    [this, id = list.id](int position) { chooseList(id, position); });
        }
    }
    // valueChanged also comes from setValue, which is why refreshes block these trackbars'
    // signals.
    connect(controlAs<QSlider>(CoefficientControl), &QSlider::valueChanged, this,
            [this](int position) { moveCoefficient(position); });
    connect(controlAs<QSlider>(CutOffControl), &QSlider::valueChanged, this,
            [this](int position) { moveCutOff(position); });
    for (const int id : {1039, 1040}) {
        // textChanged also fires on setText; the refresh blocks it so that the record is not
        // rewritten from its own text.
        connect(controlAs<QLineEdit>(id), &QLineEdit::textChanged, this,
                [this, id](const QString& text) { editCoordinate(id, text); });
    }
}

QWidget* SettingsDialog::control(int id) const {
    const auto found = m_controls.find(id);
    // An id the template does not register gives null.
    return found != m_controls.end() ? found->second : nullptr;
}

void SettingsDialog::setControlText(int id, const QString& text) {
    // Nothing is written when controlAs gives null.
    if (auto* label = controlAs<QLabel>(id)) {
        label->setText(text);
    }
}

void SettingsDialog::refreshControls() {
    // Swatches are drawn and trackbar ranges are set before selectEntry moves the level trackbars.
    // Entry 0 becomes selected, which matches the entry-mode list that fillAndSelectLists sets
    // from entry 0's mode.
    drawAllSwatches();
    setFlags();
    setDiffusionControls();
    selectEntry(0, true);
    repaintSwatches();
    fillAndSelectLists();
    for (const auto& [id, value] : {std::pair{1039, m_settings.zeroX}, {1040, m_settings.zeroY}}) {
        auto* field = controlAs<QLineEdit>(id);
        const QSignalBlocker quiet(field);
        field->setText(unsignedText(value));
        field->setCursorPosition(0); // a long number shows its first digits
    }
    // Enable states and the command line come last, taken from the record as it is now shown.
    applyEnableRules();
    showOptionsLine();
}

void SettingsDialog::setFlags() {
    for (const FlagBinding& flag : Flags) {
        controlAs<QCheckBox>(flag.id)->setChecked(isOn(m_settings, flag.field));
    }
}

// Trackbar positions are set without the reactions of a movement: a coefficient of 0.0 shows
// the thumb at the minimum 1 and keeps 0.0 until the user moves it.
void SettingsDialog::setDiffusionControls() {
    auto* coefficient = controlAs<QSlider>(CoefficientControl);
    auto* cutOff = controlAs<QSlider>(CutOffControl);
    const QSignalBlocker quietCoefficient(coefficient);
    const QSignalBlocker quietCutOff(cutOff);
    // Ranges are set on every refresh, before any value, so setValue clamps to them.
    coefficient->setRange(1, 500);
    cutOff->setRange(0, 255);
    for (const int id : {1006, 1007, 1008}) {
        auto* level = controlAs<QSlider>(id);
        const QSignalBlocker quiet(level);
        level->setRange(0, 7);
    }
    const int thousandths = coefficientThousandths(m_settings.diffusionCoefficient);
    // Above 500 the slider clamps while the label keeps the real value: 0.75 gives a thumb at 500
    // and a label of 0.750.
    coefficient->setValue(thousandths);
    // The thumb stops at 255 but the label shows the stored value: 300 gives a thumb at 255 and a
    // label of 300.
    cutOff->setValue(static_cast<int>(std::min<std::uint32_t>(m_settings.cutOffError, 255)));
    setControlText(1017, coefficientText(thousandths));
    setControlText(1019, QString::number(m_settings.cutOffError));
}

void SettingsDialog::fillAndSelectLists() {
    for (const ListBinding& list : Lists) {
        auto* combo = controlAs<QComboBox>(list.id);
        const QSignalBlocker quiet(combo);
        // Items are added only once, so a refresh after loading a file does not repeat them.
        if (combo->count() == 0) {
            for (const std::string_view name : list.names()) {
                combo->addItem(nameText(name));
            }
        }
        const std::uint32_t value =
            list.field != nullptr ? m_settings.*list.field : m_settings.paletteEntryMode[0];
        combo->setCurrentIndex(listPosition(value, list.firstValue, combo->count()));
    }
}

void SettingsDialog::applyEnableRules() {
    for (const auto& [id, enabled] : enableStates(m_settings)) {
        // Every id that enableStates returns must be a registered control, since control() gives
        // null for any other id.
        control(id)->setEnabled(enabled);
    }
}

void SettingsDialog::repaintSwatches() {
    // The well shows the zeroing colour; update only schedules a repaint of the area from the
    // swatch picture.
    m_colourWell->setColour(QColor(redOf(m_settings.zeroColor), greenOf(m_settings.zeroColor),
                                   blueOf(m_settings.zeroColor)));
    m_swatchArea->update();
}

void SettingsDialog::toggleFlag(int id) {
    // Only the flag matching id is inverted; the check box itself has already changed its state.
    for (const FlagBinding& flag : Flags) {
        if (flag.id == id) {
            invert(m_settings, flag.field);
        }
    }
    // The marks follow the flags: entry 0's diagonal and every entry's bar.
    if (id == 1034) {
        drawSwatch(0);
        repaintSwatches();
    } else if (id == 1005) {
        drawAllSwatches();
        repaintSwatches();
    }
    showOptionsLine();
}

void SettingsDialog::chooseList(int id, int position) {
    if (position < 0) {
        return;
    }
    for (const ListBinding& list : Lists) {
        if (list.id == id && list.field != nullptr) {
            // The list position is offset back to a field value, so output-target position 0
            // stores 1.
            m_settings.*list.field = static_cast<std::uint32_t>(position) + list.firstValue;
        }
    }
    // Only the screen mode and the zeroing mode feed enableStates, so only these lists re-apply
    // the rules.
    if (id == 1024 || id == 1038) {
        applyEnableRules();
    }
    showOptionsLine();
}

void SettingsDialog::moveCoefficient(int position) {
    // Steps of 0.001, computed and stored in single precision: 250 gives exactly 0.25.
    m_settings.diffusionCoefficient = static_cast<float>(position) * 0.001f;
    setControlText(1017, coefficientText(position));
    showOptionsLine();
}

void SettingsDialog::moveCutOff(int position) {
    // The trackbar's range of 0..255 bounds position, so the cast keeps its value.
    m_settings.cutOffError = static_cast<std::uint32_t>(position);
    setControlText(1019, QString::number(position));
    showOptionsLine();
}

void SettingsDialog::editCoordinate(int id, const QString& text) {
    // Read as an unsigned 32-bit number; an empty field or one past 4294967295 gives 0. The
    // bits are stored as they are, so 4294967295 is the -1 it was shown for.
    bool isNumber = false;
    qulonglong value = text.toULongLong(&isNumber);
    if (!isNumber || value > 0xFFFFFFFFull) {
        value = 0;
    }
    const auto coordinate = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    (id == 1039 ? m_settings.zeroX : m_settings.zeroY) = coordinate;
    showOptionsLine();
}

void SettingsDialog::chooseZeroColour() {
    // The custom colours live in customColours() and carry over from one use to the next; a
    // cancelled choice changes nothing but them.
    if (const auto colour = m_chooser.chooseColour(this, m_settings.zeroColor, customColours())) {
        m_settings.zeroColor = *colour;
        repaintSwatches();
        showOptionsLine();
    }
}

void SettingsDialog::saveToFile() {
    const auto name =
        m_prompts.askSaveFileName(MessageOwner::SettingsDialog, {}, settingsFileFilters(), {});
    if (!name) {
        return;
    }
    // A settings file the user asked for and did not get is said, unlike the silent default
    // file at exit.
    if (!saveSettingsFile(m_settings, *name)) {
        reportWriteFailure(m_prompts, MessageOwner::SettingsDialog);
    }
}

void SettingsDialog::loadFromFile() {
    const auto name = m_prompts.askOpenFileName(MessageOwner::SettingsDialog,
                                                dialogText("ファイルを開く").toStdString(),
                                                settingsFileFilters(), true);
    if (!name) {
        return;
    }
    // Loaded into a record of its own: a file that cannot be read leaves the edits standing
    // rather than the defaults a failed load resets to.
    ConversionSettings loaded;
    if (!loadSettingsFile(loaded, *name)) {
        // The message is the file name followed by the read-failure suffix, shown under the error
        // caption.
        m_prompts.showMessage(*name + std::string(ReadFailedSuffix), ErrorCaption,
                              MessageOwner::SettingsDialog);
        return;
    }
    // The whole record is replaced, and then every control is rewritten from it.
    m_settings = loaded;
    refreshControls();
}

std::optional<ConversionSettings> runSettingsDialog(QWidget* owner,
                                                    const ConversionSettings& record,
                                                    const QString& caption, UserFeedback& prompts,
                                                    ColourChooser* chooser) {
    // The toolkit chooser is a local that outlives the dialog holding a reference to it; a
    // non-null chooser takes its place.
    DialogColourChooser toolkitChooser;
    SettingsDialog dialog(record, caption, prompts, chooser != nullptr ? *chooser : toolkitChooser,
                          owner);
    // The dialog works on a copy, so the caller's record is left untouched when the dialog is
    // cancelled or closed.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.workingCopy();
}

} // namespace tarvelo
