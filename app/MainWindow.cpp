/*
 * The main window's menu actions, each keyed by its Command, pass to the program state through
 * run(), and a left click in the display is passed on the same way. Both paths, and a drop, end in
 * commandFinished(), which refreshes every action's enabled state. The state's redraw handler, the
 * clipboard and each menu opening refresh them too. A close asked for during a conversion is
 * ignored and remembered, then carried out by commandFinished() once the conversion is over.
 */
#include "app/MainWindow.h"

#include "app/MainDisplay.h"
#include "app/ProgramState.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

namespace tarvelo {

namespace {

/// The local files of a drop, in the drop's order.
std::vector<std::string> droppedFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    // A drop or drag without data counts as no files, so it is refused.
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            // Non-local URLs are skipped; local paths are turned into the platform's file-name
            // encoding as bytes.
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return paths;
}

} // namespace

// No parent: runDesktopProgram keeps the window alive through the unique_ptr that startMainWindow
// returns.
MainWindow::MainWindow(ProgramState& state) : QMainWindow(nullptr), m_state(state) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    // Caption, system menu and minimise box; no sizing border and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true);

    m_display = new MainDisplay(state, this);
    setCentralWidget(m_display);
    buildMenus();
    // Makes the window's size follow the fixed display plus the menu bar, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Whatever the state redraws for (a stored, stepped or cleared preview) may change which
    // commands apply; conversions started outside the menu (command line, drop) included.
    state.setRedrawHandler([this] {
        m_display->redraw();
        updateActions();
    });
    // A click may change the state the same way a command does, so the enabled states are
    // refreshed and a waiting close is handled.
    connect(m_display, &MainDisplay::clicked, this, [this] {
        m_state.clickInDisplay();
        commandFinished();
    });
    // The Paste item follows the clipboard while the program runs, not only when the menu opens.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &MainWindow::updateActions);
    // The first enabled states are set before anything has been converted.
    updateActions();
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("ﾌｧｲﾙ(&F)"));
    addCommand(file, Command::Open, tr("ﾌｧｲﾙを開く(&O)"));
    file->addSeparator();
    addCommand(file, Command::ScriptMode, tr("ｽｸﾘﾌﾟﾄﾓｰﾄﾞ(&A)"));
    file->addSeparator();
    addCommand(file, Command::Exit, tr("終了(&X)"));

    QMenu* edit = menuBar()->addMenu(tr("編集(&E)"));
    addCommand(edit, Command::Paste, tr("ｸﾘｯﾌﾟﾎﾞｰﾄﾞの画像を変換(&P)\tCtrl+V"),
               {QKeySequence(Qt::CTRL | Qt::Key_V)});

    QMenu* preview = menuBar()->addMenu(tr("ﾌﾟﾚﾋﾞｭｰ(&P)"));
    QMenu* view = preview->addMenu(tr("表示(&V)"));
    addCommand(view, Command::NextPreview, tr("次の画像(&N)\t→"),
               {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Down)});
    addCommand(view, Command::PreviousPreview, tr("前の画像(&P)\t←"),
               {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Up)});
    view->addSeparator();
    addCommand(view, Command::ToggleSourceView, tr("変換元/変換結果切り替え\tSpace"),
               {QKeySequence(Qt::Key_Space)});
    addCommand(view, Command::ShowOriginalPicture, tr("ｵﾘｼﾞﾅﾙ画像の表示\tCtrl+O"),
               {QKeySequence(Qt::CTRL | Qt::Key_O)});
    preview->addSeparator();
    addCommand(preview, Command::ClearPreview, tr("ﾌﾟﾚﾋﾞｭｰのｸﾘｱ(&C)\tDel"),
               {QKeySequence(Qt::Key_Delete)});
    addCommand(preview, Command::ClearAllPreviews, tr("ﾌﾟﾚﾋﾞｭｰの全ｸﾘｱ(&A)\tCtrl+A"),
               {QKeySequence(Qt::CTRL | Qt::Key_A)});
    preview->addSeparator();
    addCommand(preview, Command::Save, tr("保存"));
    addCommand(preview, Command::SaveAs, tr("名前を付けて保存(&S)\tCtrl+S"),
               {QKeySequence(Qt::CTRL | Qt::Key_S)});
    preview->addSeparator();
    addCommand(preview, Command::Reconvert, tr("再変換(&R)\tCtrl+R"),
               {QKeySequence(Qt::CTRL | Qt::Key_R)});

    QMenu* settings = menuBar()->addMenu(tr("設定(&S)"));
    addCommand(settings, Command::Settings, tr("設定(&S)...\tCtrl+E"),
               {QKeySequence(Qt::CTRL | Qt::Key_E)});
    addCommand(settings, Command::ToggleSettingsText, tr("設定の表示(&V)\tTab"),
               {QKeySequence(Qt::Key_Tab)});
    settings->addSeparator();
    addCommand(settings, Command::RestoreDefaults, tr("設定を初期値に戻す(&D)"));

    QMenu* help = menuBar()->addMenu(tr("ﾍﾙﾌﾟ(&H)"));
    addCommand(help, Command::About, tr("ﾊﾞｰｼﾞｮﾝ表示(&V)..."));

    // Each menu, the sub-menu included, is brought up to date just before it opens.
    for (QMenu* menu : {file, edit, preview, view, settings, help}) {
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateActions);
    }
}

void MainWindow::addCommand(QMenu* menu, Command command, const QString& text,
                            const QList<QKeySequence>& keys) {
    // The text carries the shortcut as the menu shows it ("\t→"); the keys are set apart.
    QAction* action = menu->addAction(text);
    // The name follows the Command's number, so an action can be found as "action40001" and so on.
    action->setObjectName(QStringLiteral("action%1").arg(static_cast<int>(command)));
    action->setShortcuts(keys);
    // The keys act from every window of the program (the original-picture window too); a modal
    // dialog or message box blocks them.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The command is captured by value, so every action runs its own command.
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    // A second call for the same command would replace the map's entry, leaving the earlier action
    // outside updateActions.
    m_actions[command] = action;
}

QAction* MainWindow::action(Command command) const {
    const auto found = m_actions.find(command);
    // Nothing for any command that was never passed to addCommand.
    return found == m_actions.end() ? nullptr : found->second;
}

void MainWindow::run(Command command) {
    // Exit goes through close(), so closeEvent's conversion check and the state's shutdown apply
    // to it as to the close box.
    if (command == Command::Exit) {
        close();
        return;
    }
    m_state.runCommand(command);
    commandFinished();
}

void MainWindow::updateActions() {
    // The keys follow the enabled states as well, since a disabled action's shortcuts do not fire.
    for (const auto& [command, action] : m_actions) {
        action->setEnabled(m_state.isCommandEnabled(command));
    }
}

void MainWindow::commandFinished() {
    updateActions();
    // Only a close asked for while a conversion ran is carried out here, and only once that
    // conversion has ended.
    if (m_closeRequested && !m_state.isConverting()) {
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a conversion is ignored and remembered; commandFinished() closes
    // the window later.
    if (m_state.isConverting()) {
        // A conversion runs to its end; the window closes after it.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    // The state is shut down before the event loop is asked to quit; runDesktopProgram calls
    // shutdown() once more after exec returns.
    m_state.shutdown();
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is offered only when a drop could be converted: no conversion running and at least
    // one local file.
    if (!m_state.isConverting() && !droppedFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = droppedFiles(event->mimeData());
    // Checked again on the drop itself, because a conversion may have started after the drag
    // entered.
    if (m_state.isConverting() || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_state.convertFiles(paths);
    commandFinished();
}

} // namespace tarvelo
