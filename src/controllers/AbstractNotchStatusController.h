#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace forvale {

class Skill;
class TrackerCore;

// What the application model asks of the capsule at the top centre of the screen: the running session's capsule
// and the idle card, both replacing whatever capsule is shown. What the user asks of them comes back as signals.
class AbstractNotchStatusController : public QObject {
    Q_OBJECT
public:
    explicit AbstractNotchStatusController(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~AbstractNotchStatusController() override = default;

    // The running session's capsule (live time and skill; hovering shows the skill chips): its stop control emits
    // `stopRequested`, a chip `skillPicked`. With `flash` it flashes open and holds for 2.0 seconds.
    virtual void show(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash) = 0;
    // The idle card: its start control emits `startRequested`, a chip `startWithSkillRequested`, the chips' editor
    // the skill edits. With `flash` it flashes open and holds for 1.6 seconds.
    virtual void showIdlePrompt(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash)
        = 0;
    // Moves the shown capsule or idle card to the skill's name and colour; nothing when none is shown.
    virtual void retag(const Skill& skill, bool flash) = 0;
    // Dismisses the shown capsule with its animation; nothing when none is shown.
    virtual void hide() = 0;
    // Flashes the shown capsule open for 2.0 seconds; nothing when none is shown.
    virtual void flashSessionStart() = 0;
    // Flashes the shown capsule open for 1.6 seconds; nothing when none is shown.
    virtual void flashIdleCard() = 0;

signals:
    // The running session's capsule: stop the session, or move it to this skill.
    void stopRequested();
    void skillPicked(const QString& skillId);
    // The idle card: start a session, or start one with this skill.
    void startRequested();
    void startWithSkillRequested(const QString& skillId);
    // The idle card's chip editor.
    void updateSkillRequested(const QString& skillId, const QString& name, quint32 hexRGB);
    void deleteSkillRequested(const QString& skillId);
    void addSkillRequested(const QString& name, quint32 hexRGB);
};

// Stands in until the capsule exists: shows nothing.
class NullNotchStatusController final : public AbstractNotchStatusController {
public:
    void show(const TrackerCore&, const Skill&, const QList<Skill>&, bool) override { }
    void showIdlePrompt(const TrackerCore&, const Skill&, const QList<Skill>&, bool) override { }
    void retag(const Skill&, bool) override { }
    void hide() override { }
    void flashSessionStart() override { }
    void flashIdleCard() override { }
};

} // namespace forvale
