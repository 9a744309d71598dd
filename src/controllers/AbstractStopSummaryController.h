#pragma once

#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace forvale {

// What the application model asks of the card shown at the top right after a session stops, and what the card
// tells it back (`closed`).
class AbstractStopSummaryController : public QObject {
    Q_OBJECT
public:
    explicit AbstractStopSummaryController(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~AbstractStopSummaryController() override = default;

    // Closes an earlier card, takes the top-right slot as a summary card and shows the card whatever the slot
    // answers. `newHours` are the hour dots this session completed (at least 0), `carrySeconds` the seconds already
    // collected towards the next dot (0 to 3599). `skill` is the session's skill as the catalogue shows it, also one
    // deleted since. Each shown card emits `closed` exactly once.
    virtual void show(const Session& session, const Skill& skill, int newHours, int carrySeconds, bool isFirstSession,
        bool showHotkeyHint, bool spotlightNote)
        = 0;
    // The application is quitting: a card still up closes, handing back what was typed into it.
    virtual void closeSavingNote() { }
    // What becomes of a note not saved if its card is closed with it: kept and written once the log can take it;
    // written over the note another program gave its session meanwhile; or shown in the panel, its session being
    // gone from the log.
    enum class UnsavedNote { kept, writtenOver, shownInPanel };
    // The answer to `noteSubmitted` for the card of this session: the note is written, and the card closes; or it is
    // not, and the card stays with the note as typed and `why` under it, to be saved again, closed (`fate` says
    // what then becomes of it) or cleared and closed.
    virtual void noteSaved(const QUuid& sessionId) { Q_UNUSED(sessionId) }
    virtual void noteNotSaved(const QUuid& sessionId, const QString& why, UnsavedNote fate)
    {
        Q_UNUSED(sessionId)
        Q_UNUSED(why)
        Q_UNUSED(fate)
    }

signals:
    // The user closed the card of `session` with a note (trimmed of white space and line breaks): the card stays,
    // taking no more input, until `noteSaved` or `noteNotSaved` answers for it.
    void noteSubmitted(const forvale::Session& session, const QString& note);
    // The card of `session` (as `show` was given it) closed: with a note still to be written, or with none. A card
    // closed with its close button, replaced by a newer one, or up at quit, hands back what was typed into it
    // (before the newer one shows), unless that note is being written already; one closed empty, or by itself
    // untouched, or after `noteSaved`, hands back none.
    void closed(const forvale::Session& session, const std::optional<QString>& note);
};

} // namespace forvale
