#pragma once

#include "controllers/AbstractTagPromptController.h"
#include "kit/TopRightCard.h"
#include "tracking/Skill.h"

#include <QList>
#include <QString>

#include <functional>

namespace forvale {

class CircleSymbolButton;
class LineLimitedLabel;
class PromptButton;
class TagChipFlow;

// The question cards of Auto mode share the top-right card's look at 300 wide with 14 inside, and take no keyboard
// focus: a click on them leaves the application in front where it is.
namespace PromptCardLook {
inline constexpr int cardWidth = 300;
inline constexpr int innerMargin = 14;
} // namespace PromptCardLook

// Which skill does an application count toward? A title with a close button, a line below, one chip per skill and
// the ignore button. The wording follows the first of: a browser, a running session, neither. Every decision goes
// out as a signal: a chip emits `interacted` and then `resolved` with its skill, the ignore button `interacted` and
// then `ignore`, the close button only `dismiss`.
class TagPromptView : public TopRightCard {
    Q_OBJECT
public:
    using Outcome = AbstractTagPromptController::Outcome;

    static constexpr int rowSpacing = 10;
    static constexpr int titleMaxLines = 2;

    struct Texts {
        QString title;
        QString subtitle;
        QString ignoreLabel;
        QString ignoreToolTip;
    };
    static Texts texts(const QString& appName, bool isCounting, bool isBrowser);

    TagPromptView(const QString& appName, const QList<Skill>& skills, bool isCounting, bool isBrowser,
        TopRightCard::Options card = {}, QWidget* parent = nullptr);

    LineLimitedLabel* titleLabel() const { return m_title; }
    LineLimitedLabel* subtitleLabel() const { return m_subtitle; }
    TagChipFlow* chipFlow() const { return m_chips; }
    PromptButton* ignoreButton() const { return m_ignore; }
    CircleSymbolButton* closeButton() const { return m_close; }

signals:
    void interacted();
    void resolved(const Outcome& outcome);

private:
    LineLimitedLabel* m_title = nullptr;
    LineLimitedLabel* m_subtitle = nullptr;
    TagChipFlow* m_chips = nullptr;
    PromptButton* m_ignore = nullptr;
    CircleSymbolButton* m_close = nullptr;
};

// Should an application always count as the skill just picked by hand? The skill's dot and the question, "No" at
// the left and "Always" at the right, each reporting through its signal.
class CorrectionPromptView : public TopRightCard {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 12;
    static constexpr int titleMaxLines = 3;

    static QString title(const QString& appName, const Skill& skill);
    static QString alwaysHint(const QString& appName, const Skill& skill);

    CorrectionPromptView(
        const QString& appName, const Skill& skill, TopRightCard::Options card = {}, QWidget* parent = nullptr);

    bool hoveringAlways() const;
    bool hoveringNo() const;

    LineLimitedLabel* titleLabel() const { return m_title; }
    PromptButton* alwaysButton() const { return m_always; }
    PromptButton* noButton() const { return m_no; }

signals:
    void alwaysChosen();
    void noChosen();

private:
    LineLimitedLabel* m_title = nullptr;
    PromptButton* m_always = nullptr;
    PromptButton* m_no = nullptr;
};

} // namespace forvale
