#pragma once

#include "platform/ApplicationLauncher.h"

namespace forvale {

// Starts the program with QProcess, detached, from the home folder. The system adopts the child, so it outlives
// this process and is never left a zombie.
class DetachedApplicationLauncher final : public ApplicationLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace forvale
