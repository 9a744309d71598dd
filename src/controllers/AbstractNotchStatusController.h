#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace forvale {

class Skill;
class TrackerCore;

// What the application model asks of the capsule at the top centre of the screen: the running session's capsule
// and the idle card, both replacing whatever capsule is shown.
class AbstractNotchStatusController {
public:
    // The chip editor's callbacks, in this order: update (id, name, 0xRRGGBB), delete (id), add (name, 0xRRGGBB).
    struct SkillEditCallbacks {
        std::function<void(const QString& skillId, const QString& name, quint32 hexRGB)> onUpdate;
        std::function<void(const QString& skillId)> onDelete;
        std::function<void(const QString& name, quint32 hexRGB)> onAdd;
    };

    virtual ~AbstractNotchStatusController() = default;

    // The running session's capsule (live time and skill; hovering shows the skill chips). Its stop control calls
    // `onStop`, a chip calls `onPick` with its skill id; with `flash` it flashes open and holds for 2.0 seconds.
    virtual void show(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash,
        std::function<void()> onStop, std::function<void(const QString& skillId)> onPick)
        = 0;
    // The idle card: its start control calls `onStart`, a chip calls `onPick`, the chip editor calls `edit`; with
    // `flash` it flashes open and holds for 1.6 seconds.
    virtual void showIdlePrompt(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash,
        std::function<void()> onStart, std::function<void(const QString& skillId)> onPick, SkillEditCallbacks edit)
        = 0;
    // Moves the shown capsule or idle card to the skill's name and colour; nothing when none is shown.
    virtual void retag(const Skill& skill, bool flash) = 0;
    // Dismisses the shown capsule with its animation; nothing when none is shown.
    virtual void hide() = 0;
    // Flashes the shown capsule open for 2.0 seconds; nothing when none is shown.
    virtual void flashSessionStart() = 0;
    // Flashes the shown capsule open for 1.6 seconds; nothing when none is shown.
    virtual void flashIdleCard() = 0;
};

// Stands in until the capsule exists: shows nothing.
class NullNotchStatusController final : public AbstractNotchStatusController {
public:
    void show(const TrackerCore&, const Skill&, const QList<Skill>&, bool, std::function<void()>,
        std::function<void(const QString&)>) override
    {
    }
    void showIdlePrompt(const TrackerCore&, const Skill&, const QList<Skill>&, bool, std::function<void()>,
        std::function<void(const QString&)>, SkillEditCallbacks) override
    {
    }
    void retag(const Skill&, bool) override { }
    void hide() override { }
    void flashSessionStart() override { }
    void flashIdleCard() override { }
};

} // namespace forvale
