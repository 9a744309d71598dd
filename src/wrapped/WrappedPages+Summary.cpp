// The recap's last page: the poster with its copy and save buttons and the feedback line.
#include "wrapped/WrappedPages.h"

#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "kit/MenuBarIcon.h"
#include "kit/PlainLabel.h"
#include "platform/Vocabulary.h"
#include "recap/WrappedStats.h"
#include "kit/Entrance.h"
#include "wrapped/WrappedShareCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace forvale::WrappedPages {

// Passes the feedback line shown when there is no feedback through Vocabulary::adapt before
// returning it.
QString summaryStandingLine()
{
    return Vocabulary::adapt(QStringLiteral("Made on this Mac, ready to share"));
}

// Builds the last page: the share poster, copy and save buttons, and a feedback line. Stretches
// above and below centre them vertically. The copy button's label shows whether actions.copied is
// set.
QWidget* summary(const WrappedStats& stats, const WrappedPageEnvironment& environment, const SummaryActions& actions)
{
    MotionClock& clock = environment.clock;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("summaryPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);

    auto* poster = new WrappedShareCard(WrappedShareCard::Content {
        stats, environment.style, environment.calendar, environment.today, MenuBarIcon::applicationIcon() });
    column->addWidget(poster, 0, Qt::AlignHCenter);
    popIn(poster, 0, 0, 0.94, clock);

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* copy = new DarkButton(
        DarkButtonStyle::Primary, actions.copied ? QStringLiteral("Copied") : QStringLiteral("Copy image"));
    copy->setObjectName(QStringLiteral("copyImage"));
    auto* save = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Save image\u2026"));
    save->setObjectName(QStringLiteral("saveImage"));
    // Copies: the actions rebuild this page, and the buttons with it.
    QObject::connect(copy, &QPushButton::clicked, copy, [run = actions.copy] {
        const std::function<void()> action = run;
        if (action)
            action();
    });
    QObject::connect(save, &QPushButton::clicked, save, [run = actions.save] {
        const std::function<void()> action = run;
        if (action)
            action();
    });
    row->addWidget(copy);
    row->addWidget(save);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    cascade(buttons, 3, clock);

    QLabel* feedback
        = plainLabel(actions.feedback.value_or(summaryStandingLine()), DarkUI::font(11), DarkUI::white(0.55));
    feedback->setObjectName(QStringLiteral("shareFeedback"));
    column->addWidget(feedback, 0, Qt::AlignHCenter);
    cascade(feedback, 4, clock);
    column->addStretch(1);
    return page;
}

} // namespace forvale::WrappedPages
