#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace forvale {

// The application's menu commands, built once: "Quit Forvale" (Ctrl+Q) and the Edit commands (Undo, Redo, Cut,
// Copy, Paste, Select All). A status-item application on Linux has no menu bar to hold them, so they are added, with
// their shortcuts, to every ordinary window as it is shown: the keys work wherever such a window is active. Panels,
// cards and dialogs are left alone (the Command Center answers Ctrl+Q itself). An Edit command goes to the widget
// with the keyboard focus, when that widget has the matching slot; text fields handle these keys themselves first.
class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(std::function<void()> quit, QObject* parent = nullptr);
    ~MainMenu() override;

    QAction* quitAction() const { return m_quit; }
    // In menu order; the separator between Redo and Cut is an action too.
    const QList<QAction*>& editActions() const { return m_edit; }
    QString editMenuTitle() const { return QStringLiteral("Edit"); }

    // Adds every command to `window`; adding them again changes nothing.
    void attachTo(QWidget* window) const;
    // From now on, adds the commands to each ordinary window when it is shown.
    void attachToEveryWindow();
    // Whether `widget` is a window the commands go into: a top-level ordinary window, not a panel, tool window,
    // pop-up or dialog.
    static bool isOrdinaryWindow(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addEditAction(const QString& title, const QKeySequence& key, const char* slot);

    std::function<void()> m_quitHandler;
    QAction* m_quit = nullptr;
    QList<QAction*> m_edit;
    bool m_isWatching = false;
};

} // namespace forvale
