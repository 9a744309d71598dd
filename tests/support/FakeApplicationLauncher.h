#pragma once

#include "platform/ApplicationLauncher.h"

#include <QList>

#include <functional>

namespace forvale::test {

// Records each start instead of starting anything; `onStart` lets a test look at the world at that moment.
class FakeApplicationLauncher final : public ApplicationLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        m_starts.append({ program, arguments });
        if (onStart)
            onStart(m_starts.last());
        return succeeds;
    }

    const QList<Start>& starts() const { return m_starts; }

    bool succeeds = true;
    std::function<void(const Start&)> onStart;

private:
    QList<Start> m_starts;
};

} // namespace forvale::test
