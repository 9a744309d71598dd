#pragma once

#include "panel/PanelButton.h"

#include <QKeySequence>

#include <functional>

class QShortcut;

namespace forvale {

// One of the navigation rows: a title at the leading edge and, for rows that have a key, the key's hint at the
// trailing edge. The key works while the panel is the active window.
class NavRow : public PanelButton {
    Q_OBJECT
public:
    NavRow(const QString& title, const QString& shortcutHint, const QKeySequence& key, std::function<void()> action,
        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString shortcutHint() const { return m_shortcutHint; }
    // The bound key; empty for rows without one.
    QKeySequence key() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_shortcutHint;
    std::function<void()> m_action;
    QShortcut* m_shortcut = nullptr;
};

} // namespace forvale
