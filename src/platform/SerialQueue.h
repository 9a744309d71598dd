#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace forvale {

// Runs work items in order on one worker thread of its own. Labels read "org.forvale.<suffix>"; the thread is named
// after the suffix (its first 15 bytes, as much as the system keeps).
class SerialQueue {
public:
    explicit SerialQueue(const QString& suffix);
    ~SerialQueue(); // finishes the queued work, then joins
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const { return m_label; }
    void async(std::function<void()> work);
    // Runs the work on the queue and waits for it; runs inline when called from the queue itself.
    void sync(const std::function<void()>& work);
    template <typename T> T syncResult(const std::function<T()>& work)
    {
        T result {};
        sync([&] { result = work(); });
        return result;
    }
    // Waits until everything queued before this call has run.
    void drain()
    {
        sync([] {});
    }
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace forvale
