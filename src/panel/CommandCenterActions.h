#pragma once

#include "recap/WrappedPeriod.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

namespace forvale {

// The requests the Command Center's content can make. The view only calls these; the controller binds
// them (closing the panel where needed) to the model's operations and the window router. An empty closure is a
// request nobody answers yet: calling it does nothing.
struct CommandCenterActions {
    // What became of a committed skill edit. The editor closes once the model has stored or refused it; when the
    // catalogue could not be saved it stays open with the typed name, so the user can try again.
    enum class SkillEdit { done, notSaved };

    std::function<void()> toggleForvale;
    std::function<void(const QString& skillId)> selectSkill;
    std::function<SkillEdit(const QString& name, quint32 hexRGB)> addSkill;
    std::function<SkillEdit(const QString& skillId, const QString& name, quint32 hexRGB)> updateSkill;
    std::function<void(const QString& skillId)> deleteSkill;
    std::function<void(int minutes)> backfill;
    std::function<void()> openDashboard;
    std::function<void(std::optional<WrappedPeriod> period)> openWrapped;
    std::function<void()> openNotes;
    std::function<void()> openSettings;
    std::function<void()> quit;
    std::function<void()> relayout;
    // A kept note (by its key) is written over the note its session was given elsewhere, or let go.
    std::function<void(quint64 key)> replaceWithKeptNote;
    std::function<void(quint64 key)> letKeptNoteGo;
};

// Calls `action` when it is bound.
template <typename Fn, typename... Args> void invokeAction(const Fn& action, Args&&... args)
{
    if (action)
        action(std::forward<Args>(args)...);
}

} // namespace forvale
