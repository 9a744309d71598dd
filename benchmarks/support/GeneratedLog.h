#pragma once

// The log the history's benchmarks read, shared with the whole-process probe so both read the same bytes.

#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QUuid>

#include <random>

namespace forvale::bench {

// A log of `count` lines, earliest first, as years of use leave it: sessions of one minute to four hours in
// six skills, half of them with a note of up to forty words, both sources, and one unreadable line in a
// thousand (a cut-off line, a line of spaces, stray text).
inline QByteArray generatedHistoryLog(qsizetype count)
{
    static const QStringList noteWords { QStringLiteral("drafted"), QStringLiteral("the"), QStringLiteral("launch"),
        QStringLiteral("post"), QStringLiteral("fixed"), QStringLiteral("flaky"), QStringLiteral("tests"),
        QStringLiteral("café"), QStringLiteral("réunion"), QStringLiteral("„Angebot“"), QStringLiteral("🚀"),
        QStringLiteral("a/b"), QStringLiteral("\"quotes\""), QStringLiteral("line\nbreak"), QStringLiteral("進捗") };
    std::mt19937 random(11);
    std::uniform_int_distribution<qint64> active(60, 4 * 3600);
    std::uniform_int_distribution<qint64> gap(600, 6 * 3600);
    std::uniform_int_distribution<qsizetype> skill(0, Skill::defaults().size() - 1);
    std::uniform_int_distribution<int> words(0, 40);
    std::uniform_int_distribution<qsizetype> word(0, noteWords.size() - 1);
    std::uniform_int_distribution<int> percent(0, 999);
    const QByteArray bad[] = { R"({"activeSeconds":60,"endedAt":"2024-)", "   ", "<<<merge leftovers>>>" };

    QByteArray log;
    log.reserve(count * 260);
    QDateTime start(QDate(2015, 1, 5), QTime(8, 0), QTimeZone::utc());
    for (qsizetype i = 0; i < count; ++i) {
        const int roll = percent(random);
        if (roll == 0) {
            log += bad[i % 3];
            log += '\n';
            continue;
        }
        const qint64 seconds = active(random);
        QStringList note;
        if (roll % 2 == 0) {
            for (int w = words(random); w > 0; --w)
                note << noteWords[word(random)];
        }
        const Session session(QUuid::createUuid(), Skill::defaults()[skill(random)].id(), start, start.addSecs(seconds),
            seconds, note.join(QLatin1Char(' ')), roll % 10 == 1 ? Session::sourceManual : Session::sourceMacApp);
        log += *TrackerJson::encode(session);
        log += '\n';
        start = start.addSecs(seconds + gap(random));
    }
    return log;
}

} // namespace forvale::bench
