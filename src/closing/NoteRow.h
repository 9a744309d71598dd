#pragma once

#include "closing/NotesLog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace forvale {

class DarkFieldWell;
class ElidedLabel;
class TabularLabel;

// What the end of a card's meta line shows; the first that applies wins.
enum class NoteRowTrailing {
    copied, // "Copied" for a moment after a copy
    buttons, // copy and edit, while the pointer is over a card at rest
    time, // the session's start time
};
NoteRowTrailing noteRowTrailing(bool copied, bool hovering, bool editing);

// A 22 × 22 glass square holding a symbol, without platform chrome (the card's copy and edit buttons). Tab reaches
// it; Space and Return press it.
class NoteIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 7;

    NoteIconButton(const QString& symbol, const QString& toolTip, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    // The buttons fade in and out with the pointer.
    void setOpacity(qreal opacity);
    QSize sizeHint() const override { return { 22, 22 }; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_opacity = 1;
};

// A note as the card shows it: plain text the pointer can select, wrapped at word boundaries and, where one word is
// wider than the card, inside it, so no part of a note is ever cut off. As tall as its lines, never scrolling: the
// wheel goes on to the list.
class NoteText final : public QTextEdit {
    Q_OBJECT
public:
    explicit NoteText(QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QString m_text;
};

// One note card of the notes window: the meta line (skill, duration, "Manual" for a typed-in entry, and at its end
// the time, the copy and edit buttons or "Copied"), then the note as selectable plain text, or while the window
// edits this note, the editor with its hint. The card keeps only its pointer and copy state; the window passes the
// entry and the editing state in and hears every action as a signal, deciding what changes. Cards are reused for other
// entries as the list scrolls: a card given another entry starts afresh. The copy and edit buttons show while the
// pointer is over the card and while the keyboard is on the card or one of them; the card holds the keyboard itself
// while "Copied" stands in for the buttons, and hands it back to the copy button after.
class NoteRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int copiedMs = 1400;
    static constexpr int hoverAnimationMs = 130;
    static constexpr int maxEditorLines = 6;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 12;

    explicit NoteRow(QWidget* parent = nullptr);

    // Shows the entry, its start time and its duration as the window words them; `unsaved`, a draft that could not be
    // saved, in place of its note (the failure under it says why).
    void setEntry(const LogEntry& entry, const QString& timeText, const QString& durationText,
        const std::optional<QString>& unsaved = std::nullopt);
    // While editing, the editor shows `draft` (taking the keyboard when `focus` is set) in place of the note.
    void setEditing(bool editing, const QString& draft = QString(), bool focus = false);
    // Why the last save failed, under the editor or the draft shown in place of the note; empty shows nothing.
    void setFailure(const QString& failure);
    // Whether the pointer rests on the card, for a list that moves cards under a still pointer.
    void setPointerInside(bool inside) { setHovering(inside); }
    // Gives the keyboard to the copy or the edit button, showing both; false while they do not show (an editor or
    // "Copied" stands in their place).
    bool focusButton(NoteIconButton* button, Qt::FocusReason reason);
    // Whether the keyboard is on the card or on one of its buttons.
    bool hasKeyboard() const;

    const QUuid& entryId() const { return m_shownLine.id; }
    // The window's index of the entry the card shows, which its actions act on.
    qsizetype entryIndex() const { return m_entryIndex; }
    void setEntryIndex(qsizetype index) { m_entryIndex = index; }
    bool isEditing() const { return m_editing; }
    bool isHovering() const { return m_hovering; }
    bool isCopied() const { return m_copied; }
    NoteRowTrailing trailing() const { return noteRowTrailing(m_copied, m_hovering || hasKeyboard(), m_editing); }
    QString timeText() const { return m_timeText; }

    ElidedLabel* skillLabel() const { return m_skill; }
    QLabel* durationLabel() const { return m_duration; }
    QWidget* manualTag() const { return m_manual; }
    NoteText* noteText() const { return m_note; }
    NoteIconButton* copyButton() const { return m_copyButton; }
    NoteIconButton* editButton() const { return m_editButton; }
    QTextEdit* editor() const { return m_editor; }
    DarkFieldWell* editorWell() const { return m_well; }
    QLabel* hintLabel() const { return m_hint; }
    TabularLabel* counterLabel() const { return m_counter; }
    QLabel* failureLabel() const { return m_failure; }
    QTimer* copiedTimer() const { return m_copiedTimer; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The card's height for its width may have changed (the editor grew, an error appeared).
    void heightChanged();

signals:
    void copyRequested();
    void editRequested();
    void commitRequested(); // Return in the editor
    void cancelRequested(); // Escape in the editor
    // The editor's text after every change while editing: the window's draft follows it.
    void draftEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TrailingSlot;

    bool buttonsAreStops() const { return !m_editing && !m_copied; }

    void setHovering(bool hovering);
    void copyClicked();
    void editorChanged();
    void fitEditor();
    void refreshTrailing();

    LogEntry m_shownLine; // only which line it is

    qsizetype m_entryIndex = -1;
    QString m_timeText;
    bool m_editing = false;
    bool m_hovering = false;
    bool m_copied = false;
    bool m_settingDraft = false;
    qreal m_hoverProgress = 0;
    // Where the keyboard goes back to once "Copied" gives the buttons back, while the card holds it.
    QPointer<NoteIconButton> m_keyboardReturnsTo;

    ElidedLabel* m_skill;
    QLabel* m_separator;
    QLabel* m_duration;
    QWidget* m_manual;
    TrailingSlot* m_slot;
    NoteIconButton* m_copyButton;
    NoteIconButton* m_editButton;
    NoteText* m_note;
    QWidget* m_editorBlock;
    QTextEdit* m_editor;
    DarkFieldWell* m_well;
    QLabel* m_hint;
    TabularLabel* m_counter;
    QLabel* m_failure;
    QTimer* m_copiedTimer;
    QVariantAnimation* m_hoverAnimation;
};

} // namespace forvale
