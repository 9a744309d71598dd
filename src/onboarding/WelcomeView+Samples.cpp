// The sample cards the steps show: pictures with fixed texts, built at most from the user's own modes.
#include "onboarding/WelcomeView.h"

namespace forvale {

QWidget* WelcomeView::autoMapSample()
{
    return nullptr;
}

QWidget* WelcomeView::notchSample()
{
    return nullptr;
}

QWidget* WelcomeView::dashboardSample()
{
    return nullptr;
}

QWidget* WelcomeView::panelSample()
{
    return nullptr;
}

QWidget* WelcomeView::posterSample()
{
    return nullptr;
}

} // namespace forvale
