#include "platform/linux/UnsharedXcbFrames.h"

#include <QByteArray>
#include <QtGlobal>

namespace forvale {

UnsharedXcbFrames::UnsharedXcbFrames()
{
    // Set, even empty, is the user's choice.
    if (qEnvironmentVariableIsSet(variable))
        return;
    m_set = qputenv(variable, QByteArrayLiteral("1"));
}

UnsharedXcbFrames::~UnsharedXcbFrames()
{
    if (m_set)
        qunsetenv(variable);
}

} // namespace forvale
