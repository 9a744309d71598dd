#pragma once

#include "platform/ApplicationLauncher.h"

#include <QProcessEnvironment>

namespace forvale {

// Starts the program with QProcess, detached, from the home folder, in `environment`. The system adopts the child, so
// it outlives this process and is never left a zombie.
class DetachedApplicationLauncher final : public ApplicationLauncher {
public:
    explicit DetachedApplicationLauncher(
        const QProcessEnvironment& environment = QProcessEnvironment(QProcessEnvironment::InheritFromParent));
    bool startDetached(const QString& program, const QStringList& arguments) override;

private:
    QProcessEnvironment m_environment;
};

} // namespace forvale
