#include "platform/linux/UnavailableLanguageModel.h"

#include "platform/linux/Logging.h"

namespace forvale {

bool UnavailableLanguageModel::isAvailable() const
{
    // Asked from the main thread and from background work alike.
    if (!m_hasWarned.exchange(true))
        qCWarning(lcPlatformLinux, "No on-device language model: features that need one are left out");
    return false;
}

} // namespace forvale
