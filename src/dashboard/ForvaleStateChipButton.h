#pragma once

#include "tracking/Skill.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace forvale {

// The chip's title: "Stop · " + elapsed while hovered, else "Paused · " + elapsed while paused, else the active
// status of the skill ("In Design mode"), " · " and elapsed.
QString forvaleStateChipTitle(const QString& skillName, const QString& elapsed, bool paused, bool hovering);
QSizeF forvaleStateChipSize(const QString& title);
// The capsule in the skill's colour (0.16, 0.26 hovered), the mark (the skill's dot, or a white stop square while
// hovered) and the title.
void paintForvaleStateChip(
    QPainter& painter, const QRectF& rect, const QColor& skillColor, const QString& title, bool hovering);
// The same in two layers: the capsule alone, and the mark and title over it.
void paintForvaleStateChipCapsule(QPainter& painter, const QRectF& rect, const QColor& skillColor, bool hovering);
void paintForvaleStateChipContent(
    QPainter& painter, const QRectF& rect, const QColor& skillColor, const QString& title, bool hovering);

// The capsule that stands in for the start button while a session runs or is paused: the skill's colour, the
// state in words and the elapsed time. Hovering turns it into a stop control; a click calls `action`, which stops
// the session, in every state.
class ForvaleStateChipButton : public QAbstractButton {
    Q_OBJECT
public:
    ForvaleStateChipButton(
        Skill skill, QString elapsed, bool paused, std::function<void()> action, QWidget* parent = nullptr);

    // The dashboard refreshes the chip every second with the live values.
    void setValues(Skill skill, QString elapsed, bool paused);

    const Skill& skill() const { return m_skill; }
    const QString& elapsed() const { return m_elapsed; }
    bool isPaused() const { return m_paused; }
    bool isHovering() const { return m_hovering; }
    // Sets the hover look as the pointer would.
    void setHovering(bool hovering);

    QString title() const;
    // The title followed by ". Stops the session."
    QString accessibleLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct CapsuleLook {
        QRgb color = 0;
        bool hovering = false;
        qreal ratio = 0;
        bool operator==(const CapsuleLook&) const = default;
    };
    static constexpr std::size_t keptCapsuleWidths = 6;

    void refresh();
    const QPixmap& capsuleImage(const QColor& color, qreal ratio);

    Skill m_skill;
    QString m_elapsed;
    bool m_paused;
    std::function<void()> m_action;
    bool m_hovering = false;
    CapsuleLook m_capsuleLook;
    std::vector<std::pair<QSize, QPixmap>> m_capsules;
};

} // namespace forvale
