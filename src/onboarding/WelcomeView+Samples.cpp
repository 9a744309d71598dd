// The sample cards the steps show: pictures with fixed texts, built at most from the user's own modes.
#include "onboarding/WelcomeView.h"

#include "onboarding/WelcomeSamples.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace forvale {
namespace {

// The card centred in a row as wide as the column.
QWidget* centredRow(QWidget* card)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(card);
    layout->addStretch(1);
    return row;
}

} // namespace

QList<Skill> WelcomeView::currentSkills() const
{
    return m_model.skills ? m_model.skills() : QList<Skill> {};
}

QWidget* WelcomeView::autoMapSample()
{
    return new WelcomeAutoMap(currentSkills());
}

QWidget* WelcomeView::notchSample()
{
    return centredRow(new WelcomeNotchCard(currentSkills(), m_services.motion));
}

QWidget* WelcomeView::dashboardSample()
{
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    // The mock keeps room for its glow, which stands in for part of the gap.
    layout->setSpacing(0);
    auto* mock = new WelcomeMenuBarMock(m_services.motion);
    m_menuBarMock = mock;
    layout->addWidget(mock, 0, Qt::AlignHCenter);
    layout->addWidget(new WelcomeDashboard(m_services.motion), 0, Qt::AlignHCenter);
    return stack;
}

QWidget* WelcomeView::panelSample()
{
    return new WelcomeBrickMap(currentSkills());
}

QWidget* WelcomeView::posterSample()
{
    return centredRow(new WelcomePoster(m_services.motion));
}

} // namespace forvale
