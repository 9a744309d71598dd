#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

namespace forvale {

class Skill;

// What the application model asks of Auto mode's question cards at the top right, and the answers they give back.
class AbstractTagPromptController : public QObject {
    Q_OBJECT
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

    explicit AbstractTagPromptController(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~AbstractTagPromptController() override = default;

    // Asks which skill `appName` (the application `bundleId`) counts toward, first closing a question still on
    // screen with `dismiss`. False when the top-right slot refused the card (then it never answers); otherwise it
    // emits `answered` once, with `dismiss` after the 15-second time-out or an eviction.
    virtual bool show(
        const QString& bundleId, const QString& appName, const QList<Skill>& skills, bool isCounting, bool isBrowser)
        = 0;
    // Asks whether always to count `appName` (the application `bundleId`) as `skill`, first closing an earlier
    // question. Result as for `show`; it emits `correctionAnswered` once: accepted for the accepting button, not for
    // declining, a time-out or an eviction.
    virtual bool showCorrection(const QString& bundleId, const QString& appName, const Skill& skill) = 0;

signals:
    void answered(const QString& bundleId, const Outcome& outcome);
    void correctionAnswered(const QString& bundleId, const QString& skillId, bool accepted);
};

// Stands in until the question cards exist: every card counts as refused, so nothing is marked asked.
class NullTagPromptController final : public AbstractTagPromptController {
public:
    bool show(const QString&, const QString&, const QList<Skill>&, bool, bool) override { return false; }
    bool showCorrection(const QString&, const QString&, const Skill&) override { return false; }
};

} // namespace forvale
