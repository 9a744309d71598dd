#pragma once

#include <QString>

#include <functional>

namespace forvale::test {

// The temporary home of the running test: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point inside it,
// so the data folder and the preferences file are fresh for every test.
QString testHome();
QString testDataHome();   // $XDG_DATA_HOME
QString testConfigHome(); // $XDG_CONFIG_HOME

// Runs the event loop until `done` holds or the timeout passes; true when it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 2000);
// Lets queued calls on the main thread run.
void processEvents();

} // namespace forvale::test
