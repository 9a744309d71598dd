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

signals:
    // The card of `session` (as `show` was given it) closed: with the typed note trimmed of white space and line
    // breaks, or with none when nothing but white space was typed (a card that closes by itself was never touched).
    // A card replaced by a newer one hands back what was typed into it, before the newer one shows.
    void closed(const forvale::Session& session, const std::optional<QString>& note);
};

} // namespace forvale
