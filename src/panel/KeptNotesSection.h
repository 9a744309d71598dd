#pragma once

#include "panel/CommandCenterState.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace forvale {

// Under the panel's header, the notes kept for their sessions, oldest first: for each, why it is kept with the note,
// and what the user may do with it: write it over the note its session was given elsewhere (where that is why),
// copy it, or let it go. A few are shown at once and a line counts the others, so a long wait for the log never
// pushes the panel off the screen. Hidden while no note is kept.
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

private:
    QWidget* makeRow(const CommandCenterState::KeptNote& note);

    std::function<void(quint64)> m_replace;
    std::function<void(quint64)> m_letGo;
    QList<CommandCenterState::KeptNote> m_notes;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_more = nullptr;
};

} // namespace forvale
