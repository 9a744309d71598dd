#pragma once

#include <QObject>
#include <QPainterPath>
#include <QUuid>

#include <optional>

class QWidget;

namespace forvale {

class FocusRing;
class LogView;

// The notes window by keyboard. Tab and Shift+Tab walk every control the pointer can press, in reading order: the
// search field, the skill chips, then each card's copy and edit buttons (its editor while one is open), or "Clear
// the filters" where nothing matches; past the last they come round to the first. The list makes cards only for what
// is in view, so the walk follows the list's items rather than Qt's chain of widgets, and scrolls each control it
// reaches into view. The control with the keyboard shows the kit's ring once the keyboard is in use (the search field
// and the editor show it in their wells). The list itself holds the keyboard while no control does: the window opens
// so, and a control that goes out of sight (its card scrolled away, its editor closed) hands it back there; the next
// Tab then goes on from where that control stood, unless the pointer has moved the keyboard since.
class NotesKeyboard final : public QObject {
    Q_OBJECT
public:
    // Room kept around a control scrolled into view, so its ring shows whole.
    static constexpr int ringRoom = 6;

    explicit NotesKeyboard(LogView& view);

    FocusRing* ring() const { return m_ring; }
    // Gives the keyboard to the next control in reading order (the previous one when `forward` is false); false
    // where the window shows none.
    bool step(bool forward);
    // The control with the keyboard is going out of sight: the list takes the keyboard.
    bool lost();

    // The outline the ring is drawn around: a chip's capsule, an icon button's and a card's rounded shape, else the
    // kit's.
    static QPainterPath shapeOf(const QWidget& control, qreal grow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control's place in reading order: the list's item it lies in (-1 for the search field above the list) and
    // its part of that item (a chip's index; a card's copy 0, edit 1, editor 2; the card itself and its text lie
    // before and after those).
    struct Place {
        qsizetype item = -1;
        int part = 0;
        auto operator<=>(const Place&) const = default;
    };
    static constexpr int cardItself = -1;
    static constexpr int copyPart = 0;
    static constexpr int editPart = 1;
    static constexpr int editorPart = 2;
    static constexpr int cardText = 3;

    // Where the keyboard stood when the list took it back: a card by its entry, which may have moved in the list.
    struct Left {
        Place place;
        qsizetype entry = -1;
        QUuid id;
    };

    std::optional<Place> placeOf(QWidget* focused) const;
    std::optional<Left> leftFrom(QWidget* focused) const;
    std::optional<Place> placeLeft() const;
    // The parts of an item that take the keyboard, in order.
    QList<int> stopsOf(qsizetype item) const;
    std::optional<Place> after(Place from) const;
    std::optional<Place> before(Place from) const;
    bool focus(Place stop, Qt::FocusReason reason);
    qsizetype itemOfKind(int kind) const;
    void bringItemIntoView(qsizetype item);
    void bringIntoView(const QWidget& control);
    void scrollListBy(int top, int bottom);
    LogView& m_view;
    FocusRing* m_ring;
    std::optional<Left> m_left;
};

} // namespace forvale
