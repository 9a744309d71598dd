#pragma once

#include <QString>
#include <QStringList>

namespace forvale {

// Starts another copy of an application as a process of its own, which keeps running after this one ends.
// Arguments are passed as a list, each one argument, never through a shell.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;

    // True once the program has started; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace forvale
