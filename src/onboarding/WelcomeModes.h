#pragma once

#include "tracking/Skill.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;

namespace forvale {

// One mode of the modes step: its colour dot, its name and, while there are two modes or more, a remove button.
// Its context menu offers "Rename…" and, while removal is offered, "Delete " and the name.
class WelcomeModeChip : public QWidget {
    Q_OBJECT
public:
    WelcomeModeChip(const Skill& skill, bool removable, QWidget* parent = nullptr);

    const Skill& skill() const { return m_skill; }
    bool isRemovable() const { return m_removable; }
    // The remove button, while removal is offered.
    QAbstractButton* removeButton() const { return m_remove; }

    // The context menu's items, built afresh: "Rename…", then "Delete <name>" while removal is offered.
    QMenu* buildMenu(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The remove button or the menu's "Delete", and the menu's "Rename…".
    void removeRequested();
    void renameRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Skill m_skill;
    bool m_removable;
    QAbstractButton* m_remove = nullptr;
};

// The "Add your own" chip; tinted with the colour of the next mode while the add row is open.
class WelcomeAddModeChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit WelcomeAddModeChip(QWidget* parent = nullptr);

    void setTint(std::optional<QColor> tint);
    const std::optional<QColor>& tint() const { return m_tint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::optional<QColor> m_tint;
};

// One colour of the palette in the add row: a circle of 18, drawn 1.2 times its size with a white centre dot when
// selected, else 1.1 times under the pointer. Announced as "Color FFD60A", "Selected" or "Not selected".
class WelcomeSwatch : public QAbstractButton {
    Q_OBJECT
public:
    WelcomeSwatch(quint32 hex, bool selected, QWidget* parent = nullptr);

    quint32 hex() const { return m_hex; }
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }
    // 1.2 selected, 1.1 hovering, else 1.
    qreal scale() const;
    // "Color %06X".
    static QString accessibleLabel(quint32 hex);

    QSize sizeHint() const override { return QSize(22, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    quint32 m_hex;
    bool m_selected;
    bool m_hovering = false;
};

// The add row's "Add": a violet capsule, bright while the typed name can be added (violet 80 %, white text) and
// dimmed otherwise (violet 20 %, text at 50 %).
class WelcomeAddButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WelcomeAddButton(QWidget* parent = nullptr);

    // The fill's and the label's opacity in the current state.
    qreal fillOpacity() const { return isEnabled() ? 0.8 : 0.2; }
    qreal textOpacity() const { return isEnabled() ? 1.0 : 0.5; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// The small question that renames a mode: "Rename " and the name, a field holding the current name, "Save" (Return)
// and "Cancel" (Escape). Window-modal on the welcome window.
class WelcomeRenameDialog : public QDialog {
    Q_OBJECT
public:
    WelcomeRenameDialog(const QString& currentName, QWidget* parent);

    QLineEdit* field() const { return m_field; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_field;
    QAbstractButton* m_save;
    QAbstractButton* m_cancel;
};

} // namespace forvale
