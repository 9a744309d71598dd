#pragma once

#include "tracking/Session.h"

#include <QList>

#include <memory>
#include <span>
#include <vector>

namespace forvale {

// The logged sessions as the tracker holds them: every valid session of the log, earliest end first (ties in
// file order), and how many lines could not be read. A read-only value that shares its sessions: copying it
// copies nothing, and the tracker's later changes never show in a history already handed out.
//
// It is a contiguous range, so it passes wherever a std::span<const Session> is taken.
class SessionHistory {
public:
    SessionHistory() = default;
    // A history of sessions that never were in the log (samples, tests); they must be sorted by end.
    static SessionHistory of(std::vector<Session> sessions)
    {
        return SessionHistory(std::make_shared<const std::vector<Session>>(std::move(sessions)), 0);
    }

    const Session* begin() const { return m_data; }
    const Session* end() const { return m_data + m_size; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const Session& operator[](qsizetype i) const { return m_data[i]; }
    const Session& at(qsizetype i) const { return m_data[i]; }
    const Session& first() const { return m_data[0]; }
    const Session& last() const { return m_data[m_size - 1]; }
    std::span<const Session> sessions() const { return { m_data, static_cast<size_t>(m_size) }; }
    // Lines of the log that are not valid sessions (left in the file, left out here).
    qsizetype unreadableCount() const { return m_unreadable; }

    // An explicit copy, for the rare reader that needs a list of its own.
    QList<Session> toList() const { return QList<Session>(begin(), end()); }

private:
    friend class SessionLog;
    SessionHistory(std::shared_ptr<const std::vector<Session>> storage, qsizetype unreadable)
        : m_storage(std::move(storage))
        , m_data(m_storage->data())
        , m_size(static_cast<qsizetype>(m_storage->size()))
        , m_unreadable(unreadable)
    {
    }

    // The sessions live in a buffer that the tracker may later extend past `m_size`, never change below it.
    std::shared_ptr<const std::vector<Session>> m_storage;
    const Session* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_unreadable = 0;
};

} // namespace forvale
