#include "shell/RecoveryNoticeView.h"

#include "kit/Color.h"
#include "kit/ColorDot.h"
#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QVBoxLayout>

namespace forvale {
namespace {

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Skill names come from the user: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

QString RecoveryNoticeView::titleText()
{
    return QStringLiteral("Recover your last session?");
}

QString RecoveryNoticeView::messageText(const QString& duration, const QString& skillName)
{
    return QStringLiteral("Forvale didn't shut down cleanly. Keep ") + duration + QStringLiteral(" of ") + skillName
        + QStringLiteral("? Nothing is saved unless you choose Keep.");
}

namespace {

TopRightCard::Options recoveryCard(TopRightCard::Options card)
{
    card.cardWidth = RecoveryNoticeView::cardWidth;
    card.innerMargin = RecoveryNoticeView::innerMargin;
    return card;
}

} // namespace

RecoveryNoticeView::RecoveryNoticeView(const RecoveryNotice& notice, TopRightCard::Options card, QWidget* parent)
    : TopRightCard(recoveryCard(std::move(card)), parent)
    , m_skillHexRGB(notice.skillHexRGB)
{
    setObjectName(QStringLiteral("recoveryNotice"));
    QVBoxLayout* stack = contentLayout();
    stack->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* dot = new ColorDot(colorFromHexRGB(notice.skillHexRGB), 9, this); // the skill's colour
    dot->setObjectName(QStringLiteral("skillDot"));
    header->addWidget(dot, 0, Qt::AlignVCenter);
    auto* title = makeLabel(titleText(), DarkUI::font(14, QFont::DemiBold), DarkUI::white(1), this);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addLayout(header);

    auto* message
        = makeLabel(messageText(notice.duration, notice.skillName), DarkUI::font(12), DarkUI::white(0.78), this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    stack->addWidget(message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* discard = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Discard"), this);
    discard->setObjectName(QStringLiteral("discard"));
    discard->setAccessibleDescription(QStringLiteral("Deletes the interrupted session without saving it"));
    auto* keep = new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Keep"), this);
    keep->setObjectName(QStringLiteral("keep"));
    keep->setDefault(true);
    keep->setAccessibleDescription(QStringLiteral("Saves the interrupted session to your local log"));
    buttons->addWidget(discard);
    buttons->addStretch(1);
    buttons->addWidget(keep);
    stack->addLayout(buttons);

    connect(discard, &QPushButton::clicked, this, &RecoveryNoticeView::discardChosen);
    connect(keep, &QPushButton::clicked, this, &RecoveryNoticeView::keepChosen);
}

// Return chooses "Keep" wherever the focus is on the card, as the default button of a dialog would.
void RecoveryNoticeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit keepChosen();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace forvale
