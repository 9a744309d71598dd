#pragma once

#include "tracking/Session.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace forvale::fuzz {

// Stops the run with the input kept as a crash when a property does not hold.
void require(bool holds, const char* what, QByteArrayView input);

// None when the two sessions are the same in every stored field, else the first field that differs.
std::optional<QString> difference(const Session& a, const Session& b);

// Whether the two moments lie less than a second apart: files hold whole seconds.
bool withinASecond(const QDateTime& a, const QDateTime& b);

// A private data folder and preferences file for the whole run (in memory where /dev/shm exists), set as
// XDG_DATA_HOME and XDG_CONFIG_HOME, and the application object the tracker's queue reports back to.
void setUpScratchHome();

// Replaces the file with exactly these bytes (test set-up, not the code under test).
void writeFile(const QString& path, QByteArrayView bytes);

} // namespace forvale::fuzz
