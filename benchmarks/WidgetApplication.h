#pragma once

#include "platform/Clock.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <utility>

namespace forvale::bench {

// Whether the run's one application (made in main, on the offscreen platform unless another is asked for) has
// widgets.
inline bool widgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Points the home, data and preferences folders at one temporary folder for the run, so that a benchmark never
// touches the real ones.
inline void temporaryHome()
{
    static QTemporaryDir home;
    static const bool done = [] {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        return true;
    }();
    (void)done;
}

// The widget application in the temporary home.
inline bool widgetApplicationAtHome()
{
    temporaryHome();
    return widgetApplication();
}

// A clock that stands still at one moment until moved on; its steady time follows its wall clock, which never goes
// back here.
class StillClock final : public Clock, public SteadyClock {
public:
    explicit StillClock(QDateTime at)
        : m_at(std::move(at))
    {
    }
    void advance(qint64 seconds) { m_at = m_at.addSecs(seconds); }
    qint64 elapsedMs() const override { return now().toMSecsSinceEpoch(); }
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};

} // namespace forvale::bench
