#pragma once

#include <QObject>

namespace forvale {

// How a later launch by the same user reaches the copy of the application already running: the running copy listens,
// and the later one asks it to reopen (bring up its panel) rather than start a second copy. Requests arrive as
// `reopenRequested`, on the main thread.
class ReopenChannel : public QObject {
    Q_OBJECT
public:
    ~ReopenChannel() override = default;

    // The running copy: from now on later launches' requests are answered, each once `reopenRequested` has been
    // emitted. False when there is nothing to listen on, so that later launches find no one to ask.
    virtual bool listen() = 0;
    // A later launch: asks the running copy to reopen and waits for its answer. True once it answered; false when
    // none did in time (no copy listens, the one that runs is stopped or hung, or what listens is not the copy that
    // holds the data). A request that was not answered in time is never acted on later. Blocks the calling thread.
    virtual bool askToReopen() = 0;

signals:
    void reopenRequested();

protected:
    explicit ReopenChannel(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};

} // namespace forvale
