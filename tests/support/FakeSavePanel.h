#pragma once

#include "platform/SavePanel.h"

#include <QList>
#include <QPointer>

namespace forvale::test {

// Keeps every request; the test answers the newest one with a path or a cancel.
class FakeSavePanel final : public SavePanel {
public:
    void begin(const Request& request, QObject* context, Completion done) override
    {
        requests.append(request);
        m_context = context;
        m_done = std::move(done);
    }

    bool isOpen() const { return bool(m_done); }
    void answer(std::optional<QString> path)
    {
        Completion done = std::move(m_done);
        m_done = {};
        if (done && m_context)
            done(std::move(path));
    }

    QList<Request> requests;

private:
    QPointer<QObject> m_context;
    Completion m_done;
};

} // namespace forvale::test
