#include "shell/ForegroundActivation.h"

namespace forvale {

ForegroundActivation::ForegroundActivation()
    : m_isRegular([this] { return m_recordedRegular; })
    , m_setRegular([this](bool regular) { m_recordedRegular = regular; })
{
}

ForegroundActivation::ForegroundActivation(std::function<bool()> isRegular, std::function<void(bool)> setRegular)
    : m_isRegular(std::move(isRegular))
    , m_setRegular(std::move(setRegular))
{
}

void ForegroundActivation::windowAppeared()
{
    ++m_openWindowCount;
    if (!m_isRegular())
        m_setRegular(true);
}

void ForegroundActivation::windowDisappeared()
{
    if (m_openWindowCount > 0)
        --m_openWindowCount;
    if (m_openWindowCount == 0 && m_isRegular())
        m_setRegular(false);
}

} // namespace forvale
