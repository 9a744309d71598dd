#pragma once

#include "support/QtPrinters.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"

#include <QLocale>
#include <QTimeZone>
#include <QUuid>

namespace forvale::test {

inline const QTimeZone utcZone = QTimeZone::utc();
inline const QTimeZone berlinZone("Europe/Berlin");

// Sunday-first with American hour labels, and Monday-first with German ones.
inline LocaleCalendar sundayFirst(const QTimeZone& zone = utcZone)
{
    return LocaleCalendar(QLocale(QLocale::English, QLocale::UnitedStates), zone);
}
inline LocaleCalendar mondayFirst(const QTimeZone& zone = utcZone)
{
    return LocaleCalendar(QLocale(QLocale::German, QLocale::Germany), zone);
}

inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, const QTimeZone& zone = utcZone)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

// A session from `start` lasting `spanSeconds`, all of it active unless `activeSeconds` says otherwise.
inline Session sessionFrom(const QDateTime& start, qint64 spanSeconds, const QString& skillId = QStringLiteral("deep"),
    qint64 activeSeconds = -1, const QString& note = QString(), const QString& source = Session::sourceMacApp)
{
    return Session(QUuid::createUuid(), skillId, start, start.addSecs(spanSeconds),
        activeSeconds < 0 ? spanSeconds : activeSeconds, note, source);
}

} // namespace forvale::test
