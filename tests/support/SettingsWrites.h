#pragma once

#include "tracking/AppSettings.h"

#include <QMetaMethod>
#include <QObject>
#include <QStringList>

namespace forvale::test {

// The name of one of the settings' changed signals, as `SettingsWrites` records it ("dailyGoalHoursChanged").
template <typename Signal> QString changed(Signal signal)
{
    return QString::fromLatin1(QMetaMethod::fromSignal(signal).name());
}

// Records, in order, every changed signal the settings emit: which settings a window or a model wrote, without
// naming a stored key.
class SettingsWrites : public QObject {
    Q_OBJECT
public:
    explicit SettingsWrites(AppSettings& settings);

    QStringList names;

private slots:
    void record();
};

} // namespace forvale::test
