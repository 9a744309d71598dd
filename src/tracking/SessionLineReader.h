#pragma once

#include "tracking/Session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace forvale {

// Reads one line of the session log into a session (decoding only; the validity rules are the caller's).
//
// Lines in the form the tracker writes, whatever their key order and spacing, are read directly: dates by hand,
// skill ids and sources shared between lines, a note copied as it stands unless it holds an escape. Any other
// line goes to the strict decoder (TrackerJson::decodeSession), and both give the same verdict and the same
// session for every line. Not thread-safe: one reader per thread.
class SessionLineReader {
public:
    std::optional<Session> read(QByteArrayView line);

    // The direct reading alone, so that it can be held to the strict decoder's verdicts.
    enum class Verdict {
        session, // read
        notJson, // certainly no JSON (a raw control character or a bad escape in a string, damaged UTF-8)
        other, // not the tracker's own form: for the strict decoder to judge
    };
    struct FastResult {
        Verdict verdict = Verdict::other;
        std::optional<Session> session;
    };
    FastResult readOwnForm(QByteArrayView line);

private:
    // A string value as it stands between its quotes, already checked to be JSON and UTF-8.
    struct RawString {
        QByteArrayView bytes;
        bool hasEscape = false;
        bool isAscii = true;
    };
    enum class Scan { ok, notJson, other };

    // A line laid out exactly as the tracker writes it (keys in order, no spaces), read without looking for
    // keys; nothing when it differs in any way, for the general reading to judge.
    std::optional<Session> writtenLayout(QByteArrayView line);
    std::optional<Session> session(const RawString& idText, const RawString& startText, const RawString& endText,
        qint64 seconds, const RawString& noteText, const RawString& skillText, const RawString& sourceText);

    Scan string(RawString& out);
    Scan integer(qint64& out);
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }
    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // Skill ids and sources repeat across the whole log: each distinct one is made once.
    QString sharedText(QByteArrayView ascii);

    const char* m_at = nullptr;
    const char* m_end = nullptr;
    std::vector<std::pair<QByteArray, QString>> m_shared;
    qsizetype m_lastShared = 0;
};

} // namespace forvale
