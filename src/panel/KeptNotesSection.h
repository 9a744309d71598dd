#pragma once

#include "panel/CommandCenterState.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace forvale {

// Under the panel's header, the notes kept for their sessions, oldest first: for each, why it is kept with the note,
// and what the user may do with it: write it over the note its session was given elsewhere (where that is why),
// copy it, or let it go. A few are shown at once and a line counts the others, so a long wait for the log never
// pushes the panel off the screen. Hidden while no note is kept.
//
// The rows are made anew at every change, and the keyboard stays among them: on its row's same button while that note
// is still shown, else on the same button of the row that took its place, else of the row before it (where a row lacks
// that button, its first), and only when no row is left does it go, to where the panel says (`keyboardLeft`).
class KeptNotesSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownAtMost = 3;

    KeptNotesSection(
        std::function<void(quint64 key)> replace, std::function<void(quint64 key)> letGo, QWidget* parent = nullptr);

    void setNotes(const QList<CommandCenterState::KeptNote>& notes);
    const QList<CommandCenterState::KeptNote>& notes() const { return m_notes; }

    static QString replaceTitle();
    static QString copyTitle();
    static QString letGoTitle();
    // "1 more note is kept." or "3 more notes are kept."
    static QString moreText(qsizetype count);

signals:
    // The keyboard was on a row, and no row is left to take it.
    void keyboardLeft();

private:
    QWidget* makeRow(const CommandCenterState::KeptNote& note);
    // Where the keyboard is among the rows shown: the note's key, the row's place and the button's name.
    struct Keyboard {
        quint64 key = 0;
        qsizetype place = 0;
        QString button;
    };
    std::optional<Keyboard> keyboardAmongRows() const;
    // The button of the rows now shown that takes the keyboard from `was`; none when no row is left.
    QWidget* buttonTaking(const Keyboard& was) const;

    // The button the keyboard was on where the row it went to lacks one of that name (a note written over another
    // goes on its way again first, without "Replace That Note"): while the keyboard stays where it was put, it is that
    // button it goes to next.
    struct Meant {
        QString button;
        QPointer<QWidget> placedOn;
    };
    std::optional<Meant> m_meant;

    std::function<void(quint64)> m_replace;
    std::function<void(quint64)> m_letGo;
    QList<CommandCenterState::KeptNote> m_notes;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_more = nullptr;
};

} // namespace forvale
