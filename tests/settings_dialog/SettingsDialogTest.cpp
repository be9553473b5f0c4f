// The settings dialog's controls: names, places, lists, check boxes, trackbars, number fields,
// the enable rules and the zero-colour chooser.

#include "settings_dialog/DialogHarness.h"

#include "engine/SettingsNames.h"
#include "settings_dialog/DialogUnits.h"
#include "settings_dialog/SwatchWidgets.h"

#include "formats/SettingsOptions.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <bit>
#include <functional>
#include <set>

namespace tarvelo {

namespace {

using testing::DialogHarness;

// Every numbered control of dialog 104.
const int AllControls[] = {1,    2,    3,    4,    1024, 1029, 1028, 1032, 1033, 1001,
                           1010, 1017, 1018, 1019, 1012, 1021, 1025, 1027, 1026, 1020,
                           1034, 1005, 1035, 1031, 1030, 1009, 1038, 1037, 1041, 1039,
                           1040, 1013, 1006, 1014, 1007, 1015, 1008, 1016, 1022, 1023};

// Looks the control up by its numeric id and returns its text.
QString labelText(const DialogHarness& harness, int id) {
    return harness.find<QLabel>(id)->text();
}

bool isEnabled(const DialogHarness& harness, int id) {
    return harness.find<QWidget>(id)->isEnabled();
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreNamedPlacedAndUncut();
    void listsHoldTheirItemsInOrder();
    void listSelectionsStoreTheirFields();
    void checkBoxesInvertTheirFields();
    void coefficientTrackbar();
    void cutOffTrackbarFollowsTheThumb();
    void enableRulesFollowScreenMode();
    void zeroingControlsFollowZeroMode();
    void coordinateFieldsAreUnsigned();
    void zeroColourChooser();
    void optionsLineMakesTheWorkingCopy();
};

// Sizes are compared in pixels derived from dialog units of the dialog's own font.
void SettingsDialogTest::controlsAreNamedPlacedAndUncut() {
    const DialogHarness harness;
    const DialogUnits units(harness.dialog.font());
    QCOMPARE(harness.dialog.windowTitle(), QStringLiteral("設定"));
    // The template's 323 x 317, and a row below it for the command-line options.
    QCOMPARE(harness.dialog.size(), QSize(units.x(323), units.y(317 + 15)));
    // Requires base sizes of at least 5 by 10, so the geometry comparisons are made at a usable
    // scale and not near zero.
    QVERIFY(units.baseWidth() >= 5 && units.baseHeight() >= 10);

    // Every numbered control must exist and lie wholly inside the dialog's rectangle.
    for (const int id : AllControls) {
        const QWidget* control = harness.find<QWidget>(id);
        QVERIFY2(control != nullptr, qPrintable(QStringLiteral("c%1 missing").arg(id)));
        QVERIFY2(harness.dialog.rect().contains(control->geometry()),
                 qPrintable(QStringLiteral("c%1 outside the dialog").arg(id)));
    }
    // These three controls have names rather than numbers, so they are looked up by name.
    QVERIFY(harness.dialog.findChild<QCheckBox*>(QStringLiteral("cEncoder")) != nullptr);
    for (const char* name : {"cOptions", "cCopyOptions"}) {
        const QWidget* control = harness.dialog.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(control != nullptr, name);
        QVERIFY2(control->y() >= units.y(311), name); // below the palette group
    }

    // Places come from the template's dialog units.
    QCOMPARE(harness.find<QWidget>(1013)->geometry(), units.rect(25, 244, 131, 36));
    QCOMPARE(harness.find<QWidget>(1)->geometry(), units.rect(258, 7, 60, 14));
    // Only the position and width of list 1024 are compared; its height is left out.
    QCOMPARE(harness.find<QWidget>(1024)->geometry().topLeft(), units.rect(89, 17, 1, 1).topLeft());
    QCOMPARE(harness.find<QWidget>(1024)->width(), units.rect(89, 17, 153, 1).width());

    // No text is cut off in the font that stands in for the template's.
    for (const QCheckBox* box : harness.dialog.findChildren<QCheckBox*>()) {
        // Each check box and label must be at least as wide as its size hint, so its text is not
        // clipped.
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
    }
    for (const QLabel* label : harness.dialog.findChildren<QLabel*>()) {
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    for (const QPushButton* button : harness.dialog.findChildren<QPushButton*>()) {
        QString text = button->text();
        // '&' marks a mnemonic and is not drawn, so it is removed before measuring. Each button
        // must fit its text with 4 pixels to spare.
        text.remove(QLatin1Char('&'));
        QVERIFY2(button->fontMetrics().horizontalAdvance(text) + 4 <= button->width(),
                 qPrintable(text));
    }
}

void SettingsDialogTest::listsHoldTheirItemsInOrder() {
    const DialogHarness harness;
    // Collects every item text of a list in order.
    const auto items = [&](int id) {
        QStringList texts;
        const QComboBox* list = harness.find<QComboBox>(id);
        for (int i = 0; i < list->count(); ++i) {
            texts << list->itemText(i);
        }
        return texts;
    };
    QCOMPARE(items(1024), QStringList({QStringLiteral("SCREEN5"), QStringLiteral("SCREEN7"),
                                       QStringLiteral("SCREEN8"), QStringLiteral("SCREEN10/11"),
                                       QStringLiteral("SCREEN12")}));
    QCOMPARE(items(1029),
             QStringList({QStringLiteral("ファイルへ出力"), QStringLiteral("プレビューのみ作成"),
                          QStringLiteral("プレビューを作成してファイルへ出力")}));
    QCOMPARE(items(1038), QStringList({QStringLiteral("使用しない"), QStringLiteral("指定色ｾﾞﾛ化"),
                                       QStringLiteral("指定座標色ｾﾞﾛ化")}));
    QCOMPARE(items(1030), QStringList({QStringLiteral("色自動決定"), QStringLiteral("使用無許可"),
                                       QStringLiteral("設定色を使用")}));
    // These lists are checked only by count, except that the ninth item of 1028 is also checked by
    // text.
    const struct {
        int id;
        std::size_t count;
    } counts[] = {{1022, 4}, {1026, 5}, {1028, 9}, {1032, 5}, {1033, 4}};
    for (const auto& list : counts) {
        QCOMPARE(static_cast<std::size_t>(items(list.id).size()), list.count);
    }
    QCOMPARE(items(1028).at(8), QStringLiteral("ハーフトーン"));

    // The default record's `outputTarget` 3 is the third item.
    QCOMPARE(harness.find<QComboBox>(1029)->currentText(),
             QStringLiteral("プレビューを作成してファイルへ出力"));
}

// Each case uses a fresh dialog. Most lists store the chosen position as it is, but 1029 stores
// position plus one, so 0 gives 1 and 1 gives 2. List 1030 writes entry 0's mode.
void SettingsDialogTest::listSelectionsStoreTheirFields() {
    const struct {
        int id;
        int position;
        std::function<std::uint32_t(const ConversionSettings&)> field;
        std::uint32_t expected;
    } cases[] = {
        {1024, 2, [](const auto& s) { return s.screenMode; }, 2},
        {1022, 3, [](const auto& s) { return s.paletteOutput; }, 3},
        {1026, 4, [](const auto& s) { return s.naturalImageAlgorithm; }, 4},
        {1028, 8, [](const auto& s) { return s.ditherPattern; }, 8},
        {1029, 0, [](const auto& s) { return s.outputTarget; }, 1},
        {1029, 1, [](const auto& s) { return s.outputTarget; }, 2},
        {1032, 4, [](const auto& s) { return s.colorPrecision; }, 4},
        {1033, 3, [](const auto& s) { return s.ditherCombine; }, 3},
        {1038, 2, [](const auto& s) { return s.zeroMode; }, 2},
        {1030, 1, [](const auto& s) { return std::uint32_t{s.paletteEntryMode[0]}; }, 1},
    };
    for (const auto& c : cases) {
        // A new harness per case keeps one case's choice from leaking into the next.
        const DialogHarness harness;
        harness.choose(c.id, c.position);
        QVERIFY2(c.field(harness.settings()) == c.expected, qPrintable(QString::number(c.id)));
    }
}

void SettingsDialogTest::checkBoxesInvertTheirFields() {
    // Any value but 0 is on; a click stores 0 or 1.
    ConversionSettings record;
    record.errorDiffusion = 2;
    record.interlace = 0;
    record.allFixedPalette = 0;
    record.colorSelectMode = 7;
    record.resize = 0;
    record.autoFileName = 1;
    record.jkRecalc = 0;
    record.skipColorZero = 0;
    record.meshTile = 9;
    record.encoder = 0;
    using Field = std::function<std::uint32_t(const ConversionSettings&)>;
    const struct {
        const char* name;
        Field field;
    } boxes[] = {
        {"c1001", [](const auto& s) { return std::uint32_t{s.errorDiffusion}; }},
        {"c1012", [](const auto& s) { return std::uint32_t{s.interlace}; }},
        {"c1005", [](const auto& s) { return std::uint32_t{s.allFixedPalette}; }},
        {"c1020", [](const auto& s) { return s.colorSelectMode; }},
        {"c1021", [](const auto& s) { return std::uint32_t{s.resize}; }},
        {"c1025", [](const auto& s) { return std::uint32_t{s.autoFileName}; }},
        {"c1027", [](const auto& s) { return std::uint32_t{s.jkRecalc}; }},
        {"c1034", [](const auto& s) { return std::uint32_t{s.skipColorZero}; }},
        {"c1035", [](const auto& s) { return std::uint32_t{s.meshTile}; }},
        {"cEncoder", [](const auto& s) { return std::uint32_t{s.encoder}; }},
    };
    DialogHarness harness(record);
    for (const auto& box : boxes) {
        QCheckBox* control = harness.dialog.findChild<QCheckBox*>(QLatin1String(box.name));
        // The reactions do not depend on the enable rules (the JK box is off in SCREEN5).
        control->setEnabled(true);
        // Worked case: errorDiffusion 2 starts checked, the first click stores 0 and the second
        // stores 1, not the original 2. meshTile 9 and colorSelectMode 7 behave the same way.
        const std::uint32_t before = box.field(harness.settings());
        QVERIFY2(control->isChecked() == (before != 0), box.name);
        control->click();
        QVERIFY2(box.field(harness.settings()) == (before == 0 ? 1u : 0u), box.name);
        QVERIFY2(control->isChecked() == (before == 0), box.name);
        control->click();
        QVERIFY2(box.field(harness.settings()) == (before == 0 ? 0u : 1u), box.name);
    }
}

// The trackbar runs from 1 to 500, with the position equal to the coefficient times 1000 and shown
// with three decimals.
void SettingsDialogTest::coefficientTrackbar() {
    const struct {
        float coefficient;
        int position;
        const char* text;
    } cases[] = {{0.43f, 430, "0.430"},
                 {0.5f, 500, "0.500"},
                 {0.001f, 1, "0.001"},
                 // 0.0 cannot be a position: the thumb rests at the minimum, the record keeps 0.0.
                 {0.0f, 1, "0.000"}};
    for (const auto& c : cases) {
        ConversionSettings record;
        record.diffusionCoefficient = c.coefficient;
        const DialogHarness harness(record);
        QSlider* trackbar = harness.find<QSlider>(1010);
        QCOMPARE(trackbar->minimum(), 1);
        QCOMPARE(trackbar->maximum(), 500);
        QCOMPARE(trackbar->value(), c.position);
        QCOMPARE(labelText(harness, 1017), QLatin1String(c.text));
        // The comparison is by bits, so opening the dialog must leave the stored float exactly as
        // it was. For example, 0.43f is not rewritten from position 430.
        QCOMPARE(std::bit_cast<std::uint32_t>(harness.settings().diffusionCoefficient),
                 std::bit_cast<std::uint32_t>(c.coefficient));
    }

    const DialogHarness harness;
    QSlider* trackbar = harness.find<QSlider>(1010);
    // A set position stores its coefficient, and 250 must give exactly 0.25f.
    trackbar->setValue(250);
    QCOMPARE(std::bit_cast<std::uint32_t>(harness.settings().diffusionCoefficient),
             std::bit_cast<std::uint32_t>(0.25f));
    QCOMPARE(labelText(harness, 1017), QStringLiteral("0.250"));
    // While the thumb is dragged, the text and the record follow it.
    trackbar->setSliderDown(true);
    trackbar->setSliderPosition(123);
    QCOMPARE(labelText(harness, 1017), QStringLiteral("0.123"));
    // The check is exact equality with the float product of the position and 0.001f.
    QCOMPARE(harness.settings().diffusionCoefficient, 123.0f * 0.001f);
    // Releases the simulated drag.
    trackbar->setSliderDown(false);
}

// Unlike the coefficient, this slider's position is the stored value itself, from 0 to 255, and
// its label shows it in decimal.
void SettingsDialogTest::cutOffTrackbarFollowsTheThumb() {
    ConversionSettings record;
    record.cutOffError = 20;
    const DialogHarness harness(record);
    QSlider* trackbar = harness.find<QSlider>(1018);
    QCOMPARE(trackbar->minimum(), 0);
    QCOMPARE(trackbar->maximum(), 255);
    QCOMPARE(trackbar->value(), 20);
    QCOMPARE(labelText(harness, 1019), QStringLiteral("20"));
    trackbar->setSliderDown(true);
    trackbar->setSliderPosition(255);
    QCOMPARE(harness.settings().cutOffError, 255u);
    QCOMPARE(labelText(harness, 1019), QStringLiteral("255"));
    trackbar->setSliderDown(false);
}

// Worked case: SCREEN8 (mode 2) disables the palette and luminance controls and enables the
// dither-mapping controls. Controls in alwaysEnabled must stay enabled in every mode.
void SettingsDialogTest::enableRulesFollowScreenMode() {
    const std::set<int> paletteControls = {1005, 1020, 1022, 1013, 1023,
                                           1006, 1007, 1008, 1030, 1031};
    const std::set<int> luminanceControls = {1026, 1027};
    const std::set<int> ditherMappingControls = {1033, 1035};
    const std::set<int> alwaysEnabled = {1,    2,    3,    4,    1024, 1029, 1028, 1032,
                                         1001, 1010, 1018, 1012, 1021, 1025, 1034};
    DialogHarness harness;
    // From SCREEN12 down, so that each mode is reached by a change of the list.
    for (int mode = 4; mode >= 0; --mode) {
        harness.choose(1024, mode);
        // Names the mode and control in a failure message.
        const auto message = [&](int id) {
            return QStringLiteral("mode %1, c%2").arg(mode).arg(id).toUtf8();
        };
        for (const int id : paletteControls) {
            QVERIFY2(isEnabled(harness, id) == (mode <= 1), message(id).constData());
        }
        for (const int id : luminanceControls) {
            QVERIFY2(isEnabled(harness, id) == (mode >= 3), message(id).constData());
        }
        for (const int id : ditherMappingControls) {
            QVERIFY2(isEnabled(harness, id) == (mode <= 2), message(id).constData());
        }
        for (const int id : alwaysEnabled) {
            QVERIFY2(isEnabled(harness, id), message(id).constData());
        }
    }
}

// The zeroing list is enabled in screen modes 0 to 2 and disabled in 3 and 4. When the list is
// enabled, the colour button needs zeroMode 1 and the coordinate fields need zeroMode 2. The zero
// mode is chosen before the screen mode, so the rule is applied on the screen-mode change.
void SettingsDialogTest::zeroingControlsFollowZeroMode() {
    const struct {
        int screenMode;
        int zeroMode;
        bool list, colourButton, coordinates;
    } cases[] = {
        {0, 0, true, false, false},  {0, 1, true, true, false},   {0, 2, true, false, true},
        {1, 2, true, false, true},   {2, 1, true, true, false},   {2, 2, true, false, true},
        {3, 1, false, false, false}, {4, 2, false, false, false},
    };
    for (const auto& c : cases) {
        DialogHarness harness;
        harness.choose(1038, c.zeroMode);
        harness.choose(1024, c.screenMode);
        const QString where = QStringLiteral("screen %1 zero %2").arg(c.screenMode).arg(c.zeroMode);
        QVERIFY2(isEnabled(harness, 1038) == c.list, qPrintable(where));
        QVERIFY2(isEnabled(harness, 1037) == c.colourButton, qPrintable(where));
        QVERIFY2(isEnabled(harness, 1039) == c.coordinates, qPrintable(where));
        QVERIFY2(isEnabled(harness, 1040) == c.coordinates, qPrintable(where));
    }

    // Back from SCREEN10/11 to SCREEN5 with zeroing by position: the list and the coordinates
    // come back, the colour button does not.
    ConversionSettings record;
    record.zeroMode = 2;
    DialogHarness harness(record);
    harness.choose(1024, 3);
    QVERIFY(!isEnabled(harness, 1038) && !isEnabled(harness, 1039));
    harness.choose(1024, 0);
    QVERIFY(isEnabled(harness, 1038));
    QVERIFY(isEnabled(harness, 1039) && isEnabled(harness, 1040));
    QVERIFY(!isEnabled(harness, 1037));
}

// zeroX is stored signed but shown unsigned, so -1 appears as 4294967295.
void SettingsDialogTest::coordinateFieldsAreUnsigned() {
    ConversionSettings record;
    record.zeroMode = 2;
    record.zeroX = -1;
    record.zeroY = 7;
    const DialogHarness harness(record);
    QLineEdit* x = harness.find<QLineEdit>(1039);
    QLineEdit* y = harness.find<QLineEdit>(1040);
    QCOMPARE(x->text(), QStringLiteral("4294967295"));
    QCOMPARE(y->text(), QStringLiteral("7"));

    const struct {
        const char* typed;
        const char* shown;
        std::int32_t stored;
    } cases[] = {
        {"", "", 0},
        {"123", "123", 123},
        {"12a3", "123", 123}, // only digits are taken
        {"4294967295", "4294967295", -1},
        {"4294967296", "4294967296", 0}, // not an unsigned 32-bit number
        {"00042", "00042", 42},
    };
    for (const auto& c : cases) {
        x->clear();
        // Clearing the field stores 0 before each case is typed.
        QCOMPARE(harness.settings().zeroX, 0);
        QTest::keyClicks(x, QLatin1String(c.typed));
        QCOMPARE(x->text(), QLatin1String(c.shown));
        QCOMPARE(harness.settings().zeroX, c.stored);
    }
    y->clear();
    QTest::keyClicks(y, QStringLiteral("99"));
    QCOMPARE(harness.settings().zeroY, 99);
}

// The fake chooser records the initial colour and the custom colours it was shown, answers from a
// queue, and hands back customLeft as the edited custom colours.
void SettingsDialogTest::zeroColourChooser() {
    ConversionSettings record;
    record.zeroMode = 1;
    record.zeroColor = makeRgbPixel(0x12, 0x34, 0x56);
    CustomColours edited{};
    edited[3] = makeRgbPixel(1, 2, 3);
    {
        DialogHarness harness(record);
        auto* button = harness.find<QPushButton>(1037);
        // Cancelled: nothing changes, but custom colours the user edited are kept.
        harness.chooser.customLeft = edited;
        // No answer is queued, so this click counts as cancelled.
        button->click();
        QCOMPARE(harness.settings().zeroColor, record.zeroColor);
        QCOMPARE(harness.chooser.initials.at(0), record.zeroColor);
        QVERIFY(harness.chooser.customSeen.at(0) == CustomColours{}); // all black at start

        // The second run must show the custom colours the cancelled run left, and the chosen
        // colour must reach both the record and the colour well 1041.
        harness.chooser.answers.push_back(makeRgbPixel(0xAB, 0xCD, 0xEF));
        button->click();
        QCOMPARE(harness.settings().zeroColor, makeRgbPixel(0xAB, 0xCD, 0xEF));
        QCOMPARE(harness.find<ColourWell>(1041)->colour(), QColor(0xAB, 0xCD, 0xEF));
        QVERIFY(harness.chooser.customSeen.at(1) == edited);
    }
    // The custom colours outlive the dialog.
    DialogHarness next(record);
    // A new dialog's first prompt already shows the colours edited in the earlier dialog.
    next.find<QPushButton>(1037)->click();
    QVERIFY(next.chooser.customSeen.at(0) == edited);
}

// The read-only line holds only the program name for the default record. After each edit, check
// applies the remaining words to a default record and requires the result to match the working
// copy byte for byte.
void SettingsDialogTest::optionsLineMakesTheWorkingCopy() {
    DialogHarness harness;
    auto* line = harness.dialog.findChild<QLineEdit*>(QStringLiteral("cOptions"));
    QVERIFY(line->isReadOnly());
    QCOMPARE(line->text(), QStringLiteral("tarvelo-cli"));
    // The words after the program name, applied to the defaults, give the working copy.
    const auto check = [&](const char* step) {
        QStringList words = line->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(!words.isEmpty() && words.takeFirst() == QStringLiteral("tarvelo-cli"), step);
        std::vector<std::string> options;
        for (const QString& word : words) {
            options.push_back(word.toStdString());
        }
        ConversionSettings rebuilt;
        // applySettingsOptions returning false is treated as success here.
        QVERIFY2(!applySettingsOptions(rebuilt, options), step);
        QVERIFY2(settingsToBytes(rebuilt) == settingsToBytes(harness.settings()), step);
    };
    harness.choose(1024, 1);
    check("screen mode");
    harness.find<QSlider>(1010)->setValue(250);
    check("coefficient");
    harness.find<QCheckBox>(1012)->click();
    check("interlace");
    harness.find<QSlider>(1007)->setValue(3);
    check("green level of entry 0");
    harness.choose(1030, 2);
    check("entry mode");
    harness.choose(1038, 2);
    QTest::keyClicks(harness.find<QLineEdit>(1039), QStringLiteral("17"));
    check("zeroing position");
    QVERIFY(line->text().contains(QStringLiteral("--mode 7")));

    // The copy button must put exactly the line's text on the clipboard.
    harness.dialog.findChild<QPushButton*>(QStringLiteral("cCopyOptions"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), line->text());
}

// Runs this class through Qt Test, which returns non-zero when any case fails.
int runSettingsDialogTests(int argc, char** argv) {
    SettingsDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tarvelo

#include "SettingsDialogTest.moc"
