#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace forvale {

// The Command Center's window: a frameless, always-on-top tool window with a translucent background, sized to its
// content by the controller. It takes keyboard focus when shown so that Esc, Return and the row keys reach it; Tab
// and Shift+Tab move through its controls in reading order, round and round.
class CommandCenterPanel : public QWidget {
    Q_OBJECT
public:
    explicit CommandCenterPanel(QWidget* parent = nullptr);

    // Esc in the panel.
    void setOnCancel(std::function<void()> onCancel);
    // Return or Enter in the panel, unless a text field has the focus (it keeps Return for itself).
    void setOnReturn(std::function<void()> onReturn);
    // The panel stopped being the active window: on X11 this is how a click anywhere else shows.
    void setOnDeactivate(std::function<void()> onDeactivate);

    // The controls Tab visits, in reading order: rows from the top, each row from the left.
    QList<QWidget*> keyboardChain() const;

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onCancel = [] {};
    std::function<void()> m_onReturn = [] {};
    std::function<void()> m_onDeactivate = [] {};
};

} // namespace forvale
