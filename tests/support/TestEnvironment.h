#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace forvale::test {

// The temporary home of the running test: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point inside it,
// so the data folder and the preferences file are fresh for every test.
QString testHome();
QString testDataHome(); // $XDG_DATA_HOME
QString testConfigHome(); // $XDG_CONFIG_HOME

// Runs the event loop until `done` holds or the timeout passes; true when it held. The default is generous: it
// returns as soon as `done` holds, and a loaded machine (sanitizers, a parallel build) can take seconds over queued
// file work that a quiet one does at once.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Lets queued calls on the main thread run.
void processEvents();

// The first of these programs that is not on the PATH, or none.
std::optional<QString> missingProgram(const QStringList& programs);
// CI (CI=true) must run every test, so there a missing program fails the test instead of skipping it.
bool isContinuousIntegration();

// Whether this build runs under a sanitizer: some ten times slower, and its children too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool isSanitized = true;
#elif defined(__has_feature)
constexpr bool isSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool isSanitized = false;
#endif

} // namespace forvale::test

// Skips the test when one of the programs is missing (fails it in CI). Each program's Debian package is named after it
// in scripts/setup.
#define FORVALE_REQUIRE_PROGRAMS(...)                                                                                  \
    if (const std::optional<QString> forvaleMissingProgram = ::forvale::test::missingProgram({ __VA_ARGS__ })) {       \
        if (::forvale::test::isContinuousIntegration())                                                                \
            GTEST_FAIL() << forvaleMissingProgram->toStdString() << " is missing, and CI runs every test";             \
        else                                                                                                           \
            GTEST_SKIP() << forvaleMissingProgram->toStdString() << " is missing (run scripts/setup); test skipped";   \
    }
