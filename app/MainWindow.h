#pragma once

#include "app/Commands.h"

#include <QMainWindow>

#include <map>

class QAction;
class QMenu;

namespace tarvelo {

class MainDisplay;
class ProgramState;

/// The main window "Tarvelo": menu 102, the keys of table 107, the main display as its fixed
/// 512 x 424 client area, and dropped files. It turns gestures into calls on the state and keeps
/// every action's enabled state to the menu-state rule, so that the keys follow it too.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ProgramState& state);

    MainDisplay& display() const { return *m_display; }
    /// The action of a command ("action40001").
    QAction* action(Command command) const;
    /// Sets every action's enabled state from the state and the clipboard.
    void updateActions();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void addCommand(QMenu* menu, Command command, const QString& text,
                    const QList<QKeySequence>& keys = {});
    void run(Command command);
    /// After a command or a drop: the enabled states, and a close asked for meanwhile.
    void commandFinished();

    ProgramState& m_state;
    MainDisplay* m_display;
    std::map<Command, QAction*> m_actions;
    bool m_closeRequested = false;
};

} // namespace tarvelo
