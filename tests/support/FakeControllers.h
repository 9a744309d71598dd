#pragma once

#include "automode/AbstractAutoSkillMonitor.h"
#include "controllers/AbstractNotchStatusController.h"
#include "controllers/AbstractRetagToastController.h"
#include "controllers/AbstractRippleOverlayController.h"
#include "controllers/AbstractStopSummaryController.h"
#include "controllers/AbstractTagPromptController.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace forvale::test {

// The controllers the application model drives, as recorders: every call is appended, in order, to one log
// shared by all of them, so a scenario test can check what happened around a session and in which order.
// An entry reads "<model field>.<member>(<arguments>)", e.g. "notch.retag(writing, flash=true)": skills by id,
// colours as "#rrggbb", booleans as "name=true". The last closures handed over are kept so a test can answer
// them (close the stop card, pick a chip, resolve a question).
using CallLog = std::vector<QString>;

namespace detail {
inline QString flag(const char* name, bool value)
{
    return QLatin1String(name) + (value ? QStringLiteral("=true") : QStringLiteral("=false"));
}
inline QString text(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("none");
}
} // namespace detail

class FakeStopSummaryController final : public AbstractStopSummaryController {
public:
    explicit FakeStopSummaryController(CallLog& log)
        : m_log(log)
    {
    }

    void show(const Session& session, const Skill& skill, int newHours, int carrySeconds, bool isFirstSession,
        bool showHotkeyHint, bool spotlightNote) override
    {
        m_log.push_back(
            QStringLiteral("stopSummary.show(%1, %2s, newHours=%3, carrySeconds=%4, %5, %6, %7)")
                .arg(session.skillId())
                .arg(session.activeSeconds())
                .arg(newHours)
                .arg(carrySeconds)
                .arg(detail::flag("isFirstSession", isFirstSession), detail::flag("showHotkeyHint", showHotkeyHint),
                    detail::flag("spotlightNote", spotlightNote)));
        lastSession = session;
        lastSkill = skill;
        m_open = session;
    }

    // Closes the card shown last as the user or its time-out would: emits `closed` once.
    void close(const std::optional<QString>& note)
    {
        if (const std::optional<Session> session = std::exchange(m_open, std::nullopt))
            emit closed(*session, note);
    }
    bool isOpen() const { return m_open.has_value(); }

    std::optional<Session> lastSession;
    Skill lastSkill; // as the card would show it

private:
    CallLog& m_log;
    std::optional<Session> m_open;
};

class FakeNotchStatusController final : public AbstractNotchStatusController {
public:
    enum class Shown {
        none,
        capsule,
        idleCard,
    };

    explicit FakeNotchStatusController(CallLog& log)
        : m_log(log)
    {
    }

    void show(const TrackerCore&, const Skill& skill, const QList<Skill>& skills, bool flash) override
    {
        m_log.push_back(QStringLiteral("notch.show(%1, skills=%2, %3)")
                            .arg(skill.id())
                            .arg(skills.size())
                            .arg(detail::flag("flash", flash)));
        lastSkills = skills;
        shown = Shown::capsule;
    }
    void showIdlePrompt(const TrackerCore&, const Skill& skill, const QList<Skill>& skills, bool flash) override
    {
        m_log.push_back(QStringLiteral("notch.showIdlePrompt(%1, skills=%2, %3)")
                            .arg(skill.id())
                            .arg(skills.size())
                            .arg(detail::flag("flash", flash)));
        lastSkills = skills;
        shown = Shown::idleCard;
    }
    void retag(const Skill& skill, bool flash) override
    {
        m_log.push_back(QStringLiteral("notch.retag(%1, %2)").arg(skill.id(), detail::flag("flash", flash)));
    }
    void hide() override { m_log.push_back(QStringLiteral("notch.hide()")); }
    void flashSessionStart() override { m_log.push_back(QStringLiteral("notch.flashSessionStart()")); }
    void flashIdleCard() override { m_log.push_back(QStringLiteral("notch.flashIdleCard()")); }

    // What the user does on the capsule or idle card shown last (a hidden one still fades out), as the real one
    // emits it: its body's control, a chip, the chips' editor.
    void tapBody()
    {
        if (shown == Shown::idleCard)
            emit startRequested();
        else
            emit stopRequested();
    }
    void pickChip(const QString& skillId)
    {
        if (shown == Shown::idleCard)
            emit startWithSkillRequested(skillId);
        else
            emit skillPicked(skillId);
    }
    void editSkill(const QString& skillId, const QString& name, quint32 hexRGB)
    {
        emit updateSkillRequested(skillId, name, hexRGB);
    }
    void deleteSkill(const QString& skillId) { emit deleteSkillRequested(skillId); }
    void addSkill(const QString& name, quint32 hexRGB) { emit addSkillRequested(name, hexRGB); }

    // The kind and the skills of the capsule or idle card shown last.
    Shown shown = Shown::none;
    QList<Skill> lastSkills;

private:
    CallLog& m_log;
};

class FakeRetagToastController final : public AbstractRetagToastController {
public:
    explicit FakeRetagToastController(CallLog& log)
        : m_log(log)
    {
    }

    void show(const QString& name, const QColor& color, qint64 seconds) override
    {
        m_log.push_back(QStringLiteral("retagToast.show(%1, %2, %3s)").arg(name, color.name()).arg(seconds));
    }

private:
    CallLog& m_log;
};

class FakeRippleOverlayController final : public AbstractRippleOverlayController {
public:
    explicit FakeRippleOverlayController(CallLog& log)
        : m_log(log)
    {
    }

    static QString formName(CeremonyShow show)
    {
        switch (show.kind()) {
        case CeremonyShow::Kind::milestone:
            return QStringLiteral("milestone:%1").arg(show.hours());
        case CeremonyShow::Kind::full:
            return QStringLiteral("full");
        case CeremonyShow::Kind::quick:
            return QStringLiteral("quick");
        case CeremonyShow::Kind::collapse:
            return QStringLiteral("collapse");
        }
        return {};
    }

    void play(CeremonyShow show, const QColor& accent, quint32 hexRGB, const std::optional<QString>& skillName) override
    {
        m_log.push_back(QStringLiteral("ripple.play(%1, accent=%2, hexRGB=%3, skillName=%4)")
                            .arg(formName(show), accent.name())
                            .arg(hexRGB, 6, 16, QLatin1Char('0'))
                            .arg(detail::text(skillName)));
    }
    void raiseOverlays() override { m_log.push_back(QStringLiteral("ripple.raiseOverlays()")); }

private:
    CallLog& m_log;
};

class FakeTagPromptController final : public AbstractTagPromptController {
public:
    explicit FakeTagPromptController(CallLog& log)
        : m_log(log)
    {
    }

    // Answers the question card shown last as the user or its time-out would: emits its answer once.
    void resolve(const Outcome& outcome)
    {
        if (const std::optional<QString> bundleId = std::exchange(m_tagQuestion, std::nullopt))
            emit answered(*bundleId, outcome);
    }
    void resolveCorrection(bool accepted)
    {
        if (const auto question = std::exchange(m_correctionQuestion, std::nullopt))
            emit correctionAnswered(question->first, question->second, accepted);
    }

    bool show(const QString& bundleId, const QString& appName, const QList<Skill>& skills, bool isCounting,
        bool isBrowser) override
    {
        m_log.push_back(QStringLiteral("tagPrompt.show(%1, skills=%2, %3, %4)")
                            .arg(appName)
                            .arg(skills.size())
                            .arg(detail::flag("isCounting", isCounting), detail::flag("isBrowser", isBrowser)));
        if (grantsSlot)
            m_tagQuestion = bundleId;
        return grantsSlot;
    }
    bool showCorrection(const QString& bundleId, const QString& appName, const Skill& skill) override
    {
        m_log.push_back(QStringLiteral("tagPrompt.showCorrection(%1, %2)").arg(appName, skill.id()));
        if (grantsSlot)
            m_correctionQuestion = std::pair(bundleId, skill.id());
        return grantsSlot;
    }

    // False: the top-right slot refuses the card, which then never answers, as the real card would not.
    bool grantsSlot = true;

private:
    CallLog& m_log;
    std::optional<QString> m_tagQuestion;
    std::optional<std::pair<QString, QString>> m_correctionQuestion;
};

class FakeAutoSkillMonitor final : public AbstractAutoSkillMonitor {
public:
    explicit FakeAutoSkillMonitor(CallLog& log)
        : m_log(log)
    {
    }

    void refreshFromDefaults() override { m_log.push_back(QStringLiteral("autoSkill.refreshFromDefaults()")); }
    void clearSessionOverrides() override { m_log.push_back(QStringLiteral("autoSkill.clearSessionOverrides()")); }
    void noteManualSkillChoice() override { m_log.push_back(QStringLiteral("autoSkill.noteManualSkillChoice()")); }
    void removeRules(const QString& forSkillId) override
    {
        m_log.push_back(QStringLiteral("autoSkill.removeRules(%1)").arg(forSkillId));
    }
    void eraseAllData() override { m_log.push_back(QStringLiteral("autoSkill.eraseAllData()")); }
    void drainPendingIO() override { m_log.push_back(QStringLiteral("autoSkill.drainPendingIO()")); }
    std::optional<App> frontmostAppForCorrection() const override
    {
        m_log.push_back(QStringLiteral("autoSkill.frontmostAppForCorrection()"));
        return frontmostApp;
    }
    std::optional<QString> ruling(const QString& bundleId) override
    {
        m_log.push_back(QStringLiteral("autoSkill.ruling(%1)").arg(bundleId));
        const auto found = rules.constFind(bundleId);
        return found == rules.constEnd() ? std::nullopt : std::optional(*found);
    }
    bool mayOfferCorrectionPrompt(const QString& bundleId) const override
    {
        m_log.push_back(QStringLiteral("autoSkill.mayOfferCorrectionPrompt(%1)").arg(bundleId));
        return mayOffer;
    }
    void setRule(const QString& bundleId, const std::optional<QString>& ruling) override
    {
        m_log.push_back(QStringLiteral("autoSkill.setRule(%1, %2)").arg(bundleId, detail::text(ruling)));
        if (ruling)
            rules.insert(bundleId, *ruling);
        else
            rules.remove(bundleId);
    }
    void noteTagPromptResolved(const QString& bundleId) override
    {
        m_log.push_back(QStringLiteral("autoSkill.noteTagPromptResolved(%1)").arg(bundleId));
    }
    void forgetPromptOffer(const QString& bundleId) override
    {
        m_log.push_back(QStringLiteral("autoSkill.forgetPromptOffer(%1)").arg(bundleId));
    }

    // What the queries answer; `setRule` keeps `rules` current.
    std::optional<App> frontmostApp;
    QHash<QString, QString> rules;
    bool mayOffer = true;

private:
    CallLog& m_log;
};

// One of each, sharing one log, for building the application model in a test.
struct FakeControllers {
    CallLog log;
    FakeStopSummaryController stopSummary { log };
    FakeNotchStatusController notch { log };
    FakeRetagToastController retagToast { log };
    FakeRippleOverlayController ripple { log };
    FakeTagPromptController tagPrompt { log };
    FakeAutoSkillMonitor autoSkill { log };
};

} // namespace forvale::test
