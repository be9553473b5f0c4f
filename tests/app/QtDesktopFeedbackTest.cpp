/*
 * Tests the Qt desktop feedback layer: file-type filter conversion, the non-modal progress box,
 * the about box, message and yes/no boxes, save and open prompts, reading a picture from the
 * clipboard, and the settings dialog reached through ProgramState. Modal dialogs block inside the
 * call under test, so each test first queues an answer with whenModalOpens or a zero-delay timer.
 * That answer runs from the dialog's own event loop, inspects children found by object name, and
 * closes the dialog so the call can return. An application-wide paint filter records what the
 * progress box showed during a real conversion.
 */
#include "AppTestSupport.h"

#include "app/QtDesktopFeedback.h"
#include "app/SmallDialogs.h"
#include "engine/DibDecoder.h"
#include "settings_dialog/SettingsDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

/// Runs `answer` on the modal dialog that the next call opens, once it is up.
void whenModalOpens(std::function<void(QWidget*)> answer) {
    // A zero-delay timer only fires when the event loop turns, which here is the modal loop
    // started by the next blocking call, so this must be called before that call.
    QTimer::singleShot(0, qApp, [answer] {
        // Polls while processing events until a modal widget exists; on timeout QTRY_VERIFY
        // records a failure and returns from this lambda, so `answer` never runs.
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        answer(QApplication::activeModalWidget());
    });
}

/// What the progress box's name and bar showed whenever they were painted.
class ProgressPaintWatcher : public QObject {
public:
    // Each distinct label text, in the order first painted; repeated paints of the same text add
    // nothing.
    QStringList namesPainted;
    // A set, so its size counts distinct bar values painted, not paint events.
    QSet<int> positionsPainted;

protected:
    // Sees every paint event in the application and always returns false so painting proceeds
    // normally; the static_casts assume anything named c1021 is a QProgressBar and anything named
    // c1020 is a QLabel.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        if (object->objectName() == QStringLiteral("c1021")) {
            positionsPainted.insert(static_cast<QProgressBar*>(object)->value());
        } else if (object->objectName() == QStringLiteral("c1020")) {
            const QString name = static_cast<QLabel*>(object)->text();
            if (!namesPainted.contains(name)) {
                namesPainted.append(name);
            }
        }
        return false;
    }
};

// The dialog must hold a QLabel with this object name, since findChild's result is dereferenced
// directly.
QString labelTextOf(const QWidget* dialog, const QString& objectName) {
    return dialog->findChild<QLabel*>(objectName)->text();
}

} // namespace

class QtDesktopFeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void nameFiltersMatchAnyLetterCase();
    void progressBoxRepaintsWhileAConversionRuns();
    void progressBoxShowsTheNameAsItIs();
    void aboutBoxClosesWithOkEnterAndCloseBoxButNotEscape();
    void messagesAreWarningsInPlainText();
    void yesNoQuestionsDefaultToNo();
    void savePromptStartsEmptyAddsNoExtensionAndAsksBeforeReplacing();
    void openPromptTakesOnlyExistingFiles();
    void clipboardPictureIsTakenAsADibBlock();
    void settingsAndReconvertRunTheSettingsDialog();
};

// Each letter of a pattern becomes a two-case bracket, for example "*.BMP" becomes
// "*.[Bb][Mm][Pp]"; `*` and `?` stay, `;` becomes a space, and the bracketed list is appended to
// the unchanged description.
void QtDesktopFeedbackTest::nameFiltersMatchAnyLetterCase() {
    QCOMPARE(qtNameFilters({{"Windows画像ﾌｧｲﾙ", "*.BMP;*.DIB"},
                            {"MSX画像ﾌｧｲﾙ(*.SC?/*.SR?)", "*.SC?;*.SR?"},
                            {"すべてのﾌｧｲﾙ(*.*)", "*.*"}}),
             (QStringList{QStringLiteral("Windows画像ﾌｧｲﾙ (*.[Bb][Mm][Pp] *.[Dd][Ii][Bb])"),
                          QStringLiteral("MSX画像ﾌｧｲﾙ(*.SC?/*.SR?) (*.[Ss][Cc]? *.[Ss][Rr]?)"),
                          QStringLiteral("すべてのﾌｧｲﾙ(*.*) (*.*)")}));
}

void QtDesktopFeedbackTest::progressBoxRepaintsWhileAConversionRuns() {
    QtAppHarness app;
    ProgressPaintWatcher watcher;
    // Installed just for the conversion and removed right after, so only paints made while
    // convertFiles runs are recorded.
    qApp->installEventFilter(&watcher);
    const std::string first = app.files.writePicture("first.bmp", 640, 480);
    const std::string second = app.files.writePicture("second.bmp", 640, 480);
    app.state.convertFiles({first, second});
    qApp->removeEventFilter(&watcher);

    QCOMPARE(app.state.previews().previewCount(), 2);
    // The box exists only during the conversion and is gone once convertFiles returns.
    QVERIFY(app.feedback.progressBox() == nullptr);
    // The box was painted while the conversions ran: each picture's name, and the bar at
    // many positions, not only at its end.
    QCOMPARE(watcher.namesPainted, (QStringList{q(first), q(second)}));
    // More than 20 distinct bar values shows the bar was repainted as work went on; the failure
    // message prints the actual count.
    QVERIFY2(watcher.positionsPainted.size() > 20,
             qPrintable(QString::number(watcher.positionsPainted.size())));
}

void QtDesktopFeedbackTest::progressBoxShowsTheNameAsItIs() {
    QtDesktopFeedback feedback;
    // The ampersand and tags check that the name is shown literally, not as a mnemonic or rich
    // text.
    feedback.openProgressBox("/tmp/R&D <b>1</b>.bmp");
    ProgressBox* box = feedback.progressBox();
    QVERIFY(box != nullptr && box->isVisible());
    QCOMPARE(box->objectName(), QStringLiteral("dialog105"));
    QCOMPARE(box->windowTitle(), QStringLiteral("しばらくお待ちください"));
    QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!box->isModal());
    QCOMPARE(labelTextOf(box, QStringLiteral("c1020")), QStringLiteral("/tmp/R&D <b>1</b>.bmp"));
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("c1020"))->textFormat(), Qt::PlainText);
    auto* bar = box->findChild<QProgressBar*>(QStringLiteral("c1021"));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    feedback.setProgressPercent(57);
    QCOMPARE(bar->value(), 57);
    // Neither the close box nor Escape removes it.
    box->close();
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(box->isVisible());
    feedback.setProgressText("next.bmp");
    QCOMPARE(labelTextOf(box, QStringLiteral("c1020")), QStringLiteral("next.bmp"));
    feedback.closeProgressBox();
    QVERIFY(feedback.progressBox() == nullptr);
    // Must do nothing when no box is open.
    feedback.setProgressPercent(10); // no box: nothing happens
}

void QtDesktopFeedbackTest::aboutBoxClosesWithOkEnterAndCloseBoxButNotEscape() {
    QtDesktopFeedback feedback;
    // Way 0 clicks the OK button c1, way 1 presses Return, and way 2 calls close(); before each,
    // Escape must leave the box open.
    for (const int way : {0, 1, 2}) {
        bool escapeIgnored = false;
        // `way` is copied because the lambda runs later; escapeIgnored is captured by reference
        // and lives until showAboutBox returns.
        whenModalOpens([&, way](QWidget* box) {
            QCOMPARE(box->objectName(), QStringLiteral("dialog103"));
            QCOMPARE(box->windowTitle(), QStringLiteral("バージョン情報"));
            QStringList texts;
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                texts.append(label->text());
            }
            QVERIFY(texts.contains(QStringLiteral("Tarvelo converter")));
            // The version may sit in any label, so all label texts are joined before searching.
            QVERIFY(texts.join(QLatin1Char(' ')).contains(QStringLiteral(TARVELO_VERSION)));
            QTest::keyClick(box, Qt::Key_Escape);
            escapeIgnored = box->isVisible();
            if (way == 0) {
                box->findChild<QPushButton*>(QStringLiteral("c1"))->click();
            } else if (way == 1) {
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                box->close();
            }
        });
        feedback.showAboutBox(); // returns once the box is closed
        QVERIFY(escapeIgnored);
    }
}

void QtDesktopFeedbackTest::messagesAreWarningsInPlainText() {
    QtDesktopFeedback feedback;
    whenModalOpens([](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
        // The text holds HTML tags, and PlainText format means they are shown as typed.
        QCOMPARE(box->text(), QStringLiteral("<b>x</b>.bmp を開けません。"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    feedback.showMessage("<b>x</b>.bmp を開けません。", "Error", MessageOwner::None,
                         MessageIcon::Warning);
}

void QtDesktopFeedbackTest::yesNoQuestionsDefaultToNo() {
    QtDesktopFeedback feedback;
    // Return takes the default button, which must be No, so only an explicit click on Yes goes
    // ahead.
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool goesAhead;
    } cases[] = {
        {"Enter takes the default", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
         false},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto& entry : cases) {
        // `entry` is captured by reference; the cases array outlives every dialog the loop opens.
        whenModalOpens([&entry](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            entry.answer(box);
        });
        QVERIFY2(feedback.askYesNo("表示中のプレビューを削除します。\nよろしいですか？", "Warning",
                                   MessageOwner::MainWindow) == entry.goesAhead,
                 entry.name);
    }
}

void QtDesktopFeedbackTest::savePromptStartsEmptyAddsNoExtensionAndAsksBeforeReplacing() {
    QTemporaryDir folder;
    QtDesktopFeedback feedback;
    const std::vector<FileFilter> filters{{"MSX画像ﾌｧｲﾙ(*.SC?/*.SR?)", "*.SC?;*.SR?"}};
    // The DontUseNativeDialog check matters because the fileNameEdit child is looked up inside
    // Qt's own dialog; the name is typed as a full path into the temporary folder and accepted
    // with Return.
    const auto typeName = [&folder](QWidget* widget, const QString& name) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("名前を付けて保存"));
        QCOMPARE(dialog->nameFilters(),
                 qtNameFilters({{"MSX画像ﾌｧｲﾙ(*.SC?/*.SR?)", "*.SC?;*.SR?"}}));
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QCOMPARE(nameField->text(), QString());
        nameField->setText(folder.filePath(name));
        QTest::keyClick(nameField, Qt::Key_Return);
    };

    whenModalOpens([&](QWidget* dialog) { typeName(dialog, QStringLiteral("PICTURE")); });
    // The typed name comes back unchanged, with no extension added from the *.SC? filter.
    QCOMPARE(feedback.askSaveFileName(MessageOwner::MainWindow, "名前を付けて保存", filters, {}),
             std::optional<std::string>(folder.filePath(QStringLiteral("PICTURE")).toStdString()));

    // An existing file: the prompt asks, and No keeps it open until cancelled.
    AppHarness::writeBytes(folder.filePath(QStringLiteral("OLD.SC5")).toStdString(), {1});
    bool asked = false;
    whenModalOpens([&](QWidget* dialog) {
        // Queued before the name is typed so it fires inside the overwrite question's loop; it
        // answers No, then queues a reject on the still-open file dialog so askSaveFileName
        // returns empty.
        QTimer::singleShot(0, qApp, [&asked, dialog] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            asked = true;
            question->button(QMessageBox::No)->click();
            // Using `dialog` as the timer's context means the call is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
        });
        typeName(dialog, QStringLiteral("OLD.SC5"));
    });
    QCOMPARE(feedback.askSaveFileName(MessageOwner::MainWindow, "名前を付けて保存", filters, {}),
             std::optional<std::string>());
    QVERIFY(asked);
}

void QtDesktopFeedbackTest::openPromptTakesOnlyExistingFiles() {
    QtDesktopFeedback feedback;
    whenModalOpens([](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("ファイルを開く"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Rejecting the dialog makes askOpenFileName return an empty optional.
        dialog->reject();
    });
    QCOMPARE(feedback.askOpenFileName(MessageOwner::MainWindow, "ファイルを開く",
                                      {{"Windows画像ﾌｧｲﾙ", "*.BMP;*.DIB"}}, true),
             std::optional<std::string>());
}

void QtDesktopFeedbackTest::clipboardPictureIsTakenAsADibBlock() {
    QtDesktopFeedback feedback;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Plain text alone must count as no picture.
    clipboard->setText(QStringLiteral("no picture"));
    QVERIFY(!feedback.clipboardHasPicture());
    QVERIFY(!feedback.clipboardPicture());

    // A BMP file offered by another program: its DIB block as it is, rows where it says.
    const std::vector<std::uint8_t> bmp = makeBmp24(3, 2, uniformPicture(3, 2, 0x123456));
    // setMimeData hands ownership of this object to the clipboard, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/bmp"), QByteArray(reinterpret_cast<const char*>(bmp.data()),
                                                          static_cast<int>(bmp.size())));
    clipboard->setMimeData(data);
    QVERIFY(feedback.clipboardHasPicture());
    std::optional<ClipboardPicture> picture = feedback.clipboardPicture();
    QVERIFY(picture);
    // The block is the file minus its 14-byte file header, and rowsOffset is counted from the
    // block's start, so 40 is the file's pixel offset less those 14 bytes.
    QVERIFY(picture->dibBlock == std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
    QCOMPARE(picture->rowsOffset, std::optional<std::uint32_t>(40));

    // Only an image: made into a 24-bit bottom-up DIB block.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    clipboard->setImage(image);
    picture = feedback.clipboardPicture();
    QVERIFY(picture);
    std::vector<RgbPixel> expected = uniformPicture(5, 3, makeRgbPixel(10, 20, 30));
    expected[0] = makeRgbPixel(255, 0, 0);
    const std::optional<Picture> decoded = decodeDib(picture->dibBlock, picture->rowsOffset);
    QVERIFY(decoded && decoded->width == 5 && decoded->height == 3);
    QVERIFY(decoded->pixels == expected);
}

void QtDesktopFeedbackTest::settingsAndReconvertRunTheSettingsDialog() {
    AppHarness files;
    // The settings file is written first so loadDefaultSettings starts from screen mode 0, as the
    // first check expects.
    saveSettingsFile(previewOnlySettings(), files.path("QT.TVL"));
    QtDesktopFeedback feedback;
    QWidget mainWindow; // stands in for the main window
    feedback.setOwnerWindow(MessageOwner::MainWindow, &mainWindow);
    ProgramState state(feedback, files.path("QT.TVL"));
    state.loadDefaultSettings();

    // Answers the dialog the next command opens: opens its load prompt and cancels it, chooses
    // `mode` in the screen mode list and ends with OK or Cancel.
    QString caption;
    QString dialogName;
    bool ownedByMainWindow = false;
    bool promptOwnedByDialog = false;
    // Records the caption, object name and parent of the open SettingsDialog; if none is modal the
    // answer does nothing. The inner timer is queued before clicking c4 so it runs inside the
    // prompt that click opens, records whether the dialog owns it, and rejects it. setCurrentIndex
    // alone does not emit activated, so the signal is emitted by hand; c1 is OK and c2 Cancel.
    const auto answer = [&](int mode, bool ok) {
        QTimer::singleShot(0, [&, mode, ok] {
            auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            caption = dialog->windowTitle();
            dialogName = dialog->objectName();
            ownedByMainWindow = dialog->parentWidget() == &mainWindow;
            QTimer::singleShot(0, [&, dialog] {
                auto* prompt = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                promptOwnedByDialog = prompt != nullptr && prompt->parentWidget() == dialog;
                if (prompt != nullptr) {
                    prompt->reject();
                }
            });
            dialog->findChild<QPushButton*>(QStringLiteral("c4"))->click();
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("c1024"));
            list->setCurrentIndex(mode);
            emit list->activated(mode);
            dialog->findChild<QPushButton*>(ok ? QStringLiteral("c1") : QStringLiteral("c2"))
                ->click();
        });
    };

    // Cancel must leave settings unchanged, so mode stays 0 although 2 was chosen.
    answer(2, false);
    state.clickInDisplay(); // no preview: Settings
    QCOMPARE(caption, QStringLiteral("設定"));
    QCOMPARE(dialogName, QStringLiteral("dialog104"));
    QVERIFY(ownedByMainWindow && promptOwnedByDialog);
    QVERIFY(!state.settingsChanged());
    QCOMPARE(state.currentSettings().screenMode, 0u);

    // OK applies the choice: settingsChanged turns true and mode becomes 2.
    answer(2, true);
    state.runCommand(Command::Settings);
    QVERIFY(state.settingsChanged());
    QCOMPARE(state.currentSettings().screenMode, 2u);

    state.convertFiles({files.writePicture("a.bmp")});
    // Cleared so the caption check proves a new dialog set it.
    caption.clear();
    answer(1, true);
    // Re-convert adds a second preview using mode 1 but leaves the current settings at mode 2.
    state.clickInDisplay(); // a preview is current: Re-convert
    QCOMPARE(caption, QStringLiteral("再変換"));
    QCOMPARE(state.previews().previewCount(), 2);
    QCOMPARE(state.previews().slot(state.previews().currentPreview()).settings.screenMode, 1u);
    QCOMPARE(state.currentSettings().screenMode, 2u);
}

namespace tarvelo {
// Returns QTest::qExec's result, which is non-zero when any test failed.
int runQtDesktopFeedbackTests(int argc, char** argv) {
    QtDesktopFeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace tarvelo

#include "QtDesktopFeedbackTest.moc"
