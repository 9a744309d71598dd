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

    // Cuts the window to the card's rounded shape, at every size it takes from now on, or shows all of it again.
    // Without a compositing manager what is clear shows black: the margin and the corners must go.
    void setCutToCard(bool cut);
    bool isCutToCard() const { return m_cutToCard; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyCut();

    bool m_cutToCard = false;
    std::function<void()> m_onCancel = [] {};
    std::function<void()> m_onReturn = [] {};
    std::function<void()> m_onDeactivate = [] {};
};

} // namespace forvale
