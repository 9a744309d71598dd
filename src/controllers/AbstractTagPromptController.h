#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace forvale {

class Skill;

// What the application model asks of Auto mode's question cards at the top right.
class AbstractTagPromptController {
public:
    // The answer to "which skill does this application count toward?".
    class Outcome {
    public:
        enum class Kind {
            tagged,
            ignore,
            dismiss,
        };
        static Outcome tagged(const QString& skillId) { return Outcome(Kind::tagged, skillId); }
        static Outcome ignore() { return Outcome(Kind::ignore, {}); }
        static Outcome dismiss() { return Outcome(Kind::dismiss, {}); }

        Kind kind() const { return m_kind; }
        const QString& skillId() const { return m_skillId; } // the chosen skill when tagged, else empty

        friend bool operator==(const Outcome&, const Outcome&) = default;

    private:
        Outcome(Kind kind, QString skillId)
            : m_kind(kind)
            , m_skillId(std::move(skillId))
        {
        }
        Kind m_kind;
        QString m_skillId;
    };

    virtual ~AbstractTagPromptController() = default;

    // Asks which skill `appName` counts toward, first closing a question still on screen with `dismiss`. False
    // when the top-right slot refused the card (then `onResolve` never runs); otherwise `onResolve` runs once,
    // with `dismiss` after the 15-second time-out or an eviction.
    virtual bool show(const QString& appName, const QList<Skill>& skills, bool isCounting, bool isBrowser,
        std::function<void(const Outcome& outcome)> onResolve)
        = 0;
    // Asks whether always to count `appName` as `skill`, first closing an earlier question. Result as for `show`;
    // `onResolve(true)` for the accepting button, false for declining, a time-out or an eviction.
    virtual bool showCorrection(
        const QString& appName, const Skill& skill, std::function<void(bool accepted)> onResolve)
        = 0;
};

// Stands in until the question cards exist: every card counts as refused, so nothing is marked asked.
class NullTagPromptController final : public AbstractTagPromptController {
public:
    bool show(const QString&, const QList<Skill>&, bool, bool, std::function<void(const Outcome&)>) override
    {
        return false;
    }
    bool showCorrection(const QString&, const Skill&, std::function<void(bool)>) override { return false; }
};

} // namespace forvale
