/*
 * Pins down the AppSettings file layout and read rules, using a separate settings file for each
 * case. A table of declared keys drives the main test. Each row's setter must store its key with
 * the declared type, raise only its own changed signal, and read back the same after a reread from
 * disk. A second table covers keys that are only written straight into the store. The signal test
 * checks the class's own signals against both tables, and the later tests trace how getters turn
 * odd stored values into defaults or caps and how eraseAll empties both memory and file.
 */
#include "tracking/AppSettings.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using namespace forvale;

namespace {

// The one place outside AppSettings.cpp that names the stored keys: what earlier versions wrote, so a renamed key,
// a changed type or a changed default fails here.
struct Declared {
    const char* key;
    QMetaType::Type type; // of the value a setter stores
    QVariant fallback; // what the getter reads while nothing is stored
    // Wraps the getter's result in a QVariant, so rows of every type compare against `fallback`
    // and `written` the same way.
    std::function<QVariant(const AppSettings&)> read;
    std::function<void(AppSettings&)> write; // stores `written`
    // Must differ from `fallback`, because the main test expects the getter to move off its
    // default once this is written; the two rows with a true default write false for that reason.
    QVariant written;
    const char* signal; // the one changed signal of the key
};

// The week behind the "wrapped.seen.2026-50" row; the setter and the getter both take this value,
// so they must build the same key from it.
const AppSettings::Week week50 { 2026, 50 };

std::vector<Declared> declaredKeys()
{
    using S = AppSettings;
    // The explicit size of 9 keeps every byte, including those after the zero byte, which the
    // C-string constructor alone would drop; the stored value is therefore raw bytes, not text.
    const QByteArray frame("\x01\x00\xff frame", 9);
    // Both window-frame rows name windowFrameChanged, so that signal appears twice here; the
    // signal test gathers names into a set, where it counts once.
    return {
        { "skill.lastUsed", QMetaType::QString, QString(), [](const S& s) { return s.lastUsedSkillId(); },
            [](S& s) { s.setLastUsedSkillId(QStringLiteral("writing")); }, QStringLiteral("writing"),
            "lastUsedSkillIdChanged" },
        { "skills.taxonomyMigrationVersion", QMetaType::Int, 0,
            [](const S& s) { return s.skillTaxonomyMigrationVersion(); },
            [](S& s) { s.setSkillTaxonomyMigrationVersion(1); }, 1, "skillTaxonomyMigrationVersionChanged" },
        { "format.duration", QMetaType::QString, QStringLiteral("natural"),
            [](const S& s) { return s.durationStyle().rawValue(); },
            [](S& s) { s.setDurationStyle(DurationStyle::clock); }, QStringLiteral("clock"), "durationStyleChanged" },
        { "idle.thresholdSeconds", QMetaType::Int, 180.0, [](const S& s) { return s.idleThresholdSeconds(); },
            [](S& s) { s.setIdleThresholdSeconds(600); }, 600, "idleThresholdChanged" },
        { "goal.dailyHours", QMetaType::Double, 2.0, [](const S& s) { return s.dailyGoalHours(); },
            [](S& s) { s.setDailyGoalHours(3.5); }, 3.5, "dailyGoalHoursChanged" },
        { "focus.linked", QMetaType::Bool, false, [](const S& s) { return s.isFocusLinked(); },
            [](S& s) { s.setFocusLinked(true); }, true, "focusLinkedChanged" },
        { "focus.shortcut.start", QMetaType::QString, QString(), [](const S& s) { return s.focusStartShortcut(); },
            [](S& s) { s.setFocusStartShortcut(QStringLiteral("Deep Work")); }, QStringLiteral("Deep Work"),
            "focusStartShortcutChanged" },
        { "focus.shortcut.stop", QMetaType::QString, QString(), [](const S& s) { return s.focusStopShortcut(); },
            [](S& s) { s.setFocusStopShortcut(QStringLiteral("Wind Down")); }, QStringLiteral("Wind Down"),
            "focusStopShortcutChanged" },
        { "login.autoRegistered", QMetaType::Bool, false, [](const S& s) { return s.isLoginAutoRegistered(); },
            [](S& s) { s.setLoginAutoRegistered(true); }, true, "loginAutoRegisteredChanged" },
        { "onboard.done", QMetaType::Bool, false, [](const S& s) { return s.isOnboardDone(); },
            [](S& s) { s.setOnboardDone(true); }, true, "onboardDoneChanged" },
        { "hint.hotkey.shown", QMetaType::Bool, false, [](const S& s) { return s.isHotkeyHintShown(); },
            [](S& s) { s.setHotkeyHintShown(true); }, true, "hotkeyHintShownChanged" },
        { "project.name", QMetaType::QString, QString(), [](const S& s) { return s.projectName(); },
            [](S& s) { s.setProjectName(QStringLiteral(" Ship it ")); }, QStringLiteral(" Ship it "),
            "projectNameChanged" },
        { "notch.intro.flashed", QMetaType::Bool, false, [](const S& s) { return s.isNotchIntroFlashed(); },
            [](S& s) { s.setNotchIntroFlashed(true); }, true, "notchIntroFlashedChanged" },
        { "wrapped.seen.2026-50", QMetaType::Bool, false, [](const S& s) { return s.isRecapSeen(week50); },
            [](S& s) { s.markRecapSeen(week50); }, true, "recapSeenChanged" },
        { "Ostrand.dashboard.compact-overview.v2", QMetaType::QByteArray, QByteArray(),
            [](const S& s) { return s.windowFrame(S::WindowFrame::dashboard); },
            [frame](S& s) { s.setWindowFrame(S::WindowFrame::dashboard, frame); }, frame, "windowFrameChanged" },
        { "Ostrand.notes.v1", QMetaType::QByteArray, QByteArray(),
            [](const S& s) { return s.windowFrame(S::WindowFrame::notes); },
            [frame](S& s) { s.setWindowFrame(S::WindowFrame::notes, frame); }, frame, "windowFrameChanged" },
        { "auto.enabled", QMetaType::Bool, true, [](const S& s) { return s.isAutoModeEnabled(); },
            [](S& s) { s.setAutoModeEnabled(false); }, false, "autoModeEnabledChanged" },
        { "auto.autostart", QMetaType::Bool, false, [](const S& s) { return s.isAutoStartEnabled(); },
            [](S& s) { s.setAutoStartEnabled(true); }, true, "autoStartEnabledChanged" },
        { "ripple.disabled", QMetaType::Bool, false, [](const S& s) { return s.isCeremonyDisabled(); },
            [](S& s) { s.setCeremonyDisabled(true); }, true, "ceremonyDisabledChanged" },
        { "ceremony.blackout", QMetaType::Bool, true, [](const S& s) { return s.isCeremonyBlackout(); },
            [](S& s) { s.setCeremonyBlackout(false); }, false, "ceremonyBlackoutChanged" },
    };
}

// Keys a setter never writes.
struct ReadOnly {
    const char* key;
    // Written straight into the store; for a row with a getter it is also what the getter must
    // return afterwards.
    QVariant stored;
    std::function<QVariant(const AppSettings&)> read; // invalid: nothing to read, only removed
    // Expected to fire when the key is set on the store directly, with no setter called.
    const char* signal;
};

// onboard.stage has no getter here; the main test checks instead that clearOnboardStage removes
// it.
std::vector<ReadOnly> readOnlyKeys()
{
    return {
        { "dev.skipInstallPrompt", true, [](const AppSettings& s) { return s.skipsInstallPrompt(); },
            "skipInstallPromptChanged" },
        { "onboard.stage", 2, {}, "onboardStageChanged" },
    };
}

// Every changed signal of the class, each with a spy.
std::map<QByteArray, std::unique_ptr<QSignalSpy>> spyOnEverySignal(AppSettings& settings)
{
    // Keyed by signal name, so overloads sharing a name would share one entry, the last spy
    // created.
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject& meta = AppSettings::staticMetaObject;
    // Starting at methodOffset skips QObject's own signals, such as destroyed, and keeps only
    // those AppSettings declares.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies[method.name()] = std::make_unique<QSignalSpy>(&settings, method);
    }
    return spies;
}

// A file of its own for each case.
QString freshFile()
{
    // Counts up over the whole test run, so each call names a new case-N folder and no case sees
    // another's values; the third call, for instance, gives case-3/Forvale.conf.
    static int made = 0;
    return test::testConfigHome() + QStringLiteral("/case-%1/Forvale.conf").arg(++made);
}

} // namespace

TEST(AppSettings, EveryKeyIsStoredUnderItsNameWithItsTypeAndReadsItsDefaultWhenMissing)
{
    for (const Declared& row : declaredKeys()) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromLatin1(row.key);
        const QString path = freshFile();
        {
            // Lives only inside this block, so this instance is gone before `reread` opens the
            // same path.
            AppSettings settings(path);
            // Nothing is stored in a new file, so the getter must give the row's default.
            EXPECT_EQ(row.read(settings), row.fallback);
            // Made after the first read and before the write, so the spies count only what the
            // setter emits.
            const auto spies = spyOnEverySignal(settings);
            row.write(settings);
            ASSERT_TRUE(settings.store().contains(key));
            // Checked on the in-memory value, which keeps the setter's type; after the trip
            // through the file only the text comparison further down applies.
            EXPECT_EQ(settings.store().value(key).typeId(), int(row.type));
            EXPECT_EQ(settings.store().value(key), row.written);
            EXPECT_EQ(settings.store().value(key).toString(), row.written.toString());
            EXPECT_NE(row.read(settings), row.fallback);
            // Only the row's own spy may have fired, and exactly once; any other changed signal
            // raised by the setter fails here under its name.
            for (const auto& [name, spy] : spies)
                EXPECT_EQ(spy->size(), name == row.signal ? 1 : 0) << name.constData();
        }
        // Read back from the file, where every value is text.
        const AppSettings reread(path);
        EXPECT_NE(row.read(reread), row.fallback);
        // Both sides go through toString, so the idle row's Int 600 is compared as "600" against
        // whatever text the file gave back.
        EXPECT_EQ(reread.store().value(key).toString(), row.written.toString());
    }
    for (const ReadOnly& row : readOnlyKeys()) {
        SCOPED_TRACE(row.key);
        AppSettings settings(freshFile());
        // Where a getter exists, it reads false in a new file before anything is stored.
        if (row.read) {
            EXPECT_EQ(row.read(settings), QVariant(false));
        }
        const auto spies = spyOnEverySignal(settings);
        // Goes through the store alone, bypassing any setter, yet the row's changed signal is
        // still expected to fire once.
        settings.store().setValue(QString::fromLatin1(row.key), row.stored);
        if (row.read) {
            EXPECT_EQ(row.read(settings), row.stored);
        }
        for (const auto& [name, spy] : spies)
            EXPECT_EQ(spy->size(), name == row.signal ? 1 : 0) << name.constData();
    }
    AppSettings settings(freshFile());
    // Stored first so clearOnboardStage has a key to remove; afterwards the key must be absent,
    // not kept with an empty value.
    settings.store().setValue(QStringLiteral("onboard.stage"), 2);
    settings.clearOnboardStage();
    EXPECT_FALSE(settings.store().contains(QStringLiteral("onboard.stage")));
}

TEST(AppSettings, EverySignalBelongsToADeclaredKey)
{
    // A key added without a row here shows as a signal no row names.
    std::set<QByteArray> named;
    for (const Declared& row : declaredKeys())
        named.insert(row.signal);
    for (const ReadOnly& row : readOnlyKeys())
        named.insert(row.signal);
    std::set<QByteArray> declared;
    const QMetaObject& meta = AppSettings::staticMetaObject;
    // Same methodOffset bound as spyOnEverySignal, so inherited QObject signals stay out of the
    // comparison.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            declared.insert(meta.method(i).name());
    }
    // Both sides are sets of names, so a signal that no row names, or a row naming a signal the
    // class lacks, makes them differ.
    EXPECT_EQ(declared, named);
}

TEST(AppSettings, ASeenMarkAndAFrameNameTheirWeekAndWindow)
{
    AppSettings settings(freshFile());
    QSignalSpy seen(&settings, &AppSettings::recapSeenChanged);
    QSignalSpy frames(&settings, &AppSettings::windowFrameChanged);
    // Week 1 of 2027 tests both the signal's argument and the key format, where the week number
    // gets no leading zero.
    settings.markRecapSeen({ 2027, 1 });
    settings.setWindowFrame(AppSettings::WindowFrame::notes, "frame");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.at(0).at(0).value<AppSettings::Week>(), (AppSettings::Week { 2027, 1 }));
    EXPECT_TRUE(settings.isRecapSeen({ 2027, 1 }));
    EXPECT_TRUE(settings.store().contains(QStringLiteral("wrapped.seen.2027-1"))) << "the week is not padded";
    // One differs only in week and the other only in year, and each reads as not seen, so both
    // parts must be in the key.
    EXPECT_FALSE(settings.isRecapSeen({ 2027, 2 }));
    EXPECT_FALSE(settings.isRecapSeen({ 2026, 1 }));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0).at(0).value<AppSettings::WindowFrame>(), AppSettings::WindowFrame::notes);
    // Only the notes frame was set, so the dashboard frame keeps its empty default.
    EXPECT_TRUE(settings.windowFrame(AppSettings::WindowFrame::dashboard).isEmpty());
}

TEST(AppSettings, IdleThresholdIsTheStoredSecondsFromTenUp)
{
    // A stored threshold of 10 seconds or more, fractions included, comes back unchanged. Anything
    // else reads as the 180-second default: 9.99 and below, negatives, text, infinity and NaN.
    const struct {
        const char* what;
        std::optional<QVariant> stored;
        double expected;
    } cases[] = {
        { "missing", std::nullopt, 180 },
        { "zero", 0, 180 },
        { "below ten", 5, 180 },
        { "just below ten", 9.99, 180 },
        { "ten", 10, 10 },
        { "ten minutes", 600, 600 },
        { "fractional", 90.5, 90.5 },
        { "not a number", QStringLiteral("soon"), 180 },
        { "negative", -300, 180 },
        { "endless", std::numeric_limits<double>::infinity(), 180 },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 180 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings(freshFile());
        // nullopt leaves the key unset, which is different from a stored value that merely fails
        // the rules.
        if (c.stored)
            settings.store().setValue(QStringLiteral("idle.thresholdSeconds"), *c.stored);
        EXPECT_EQ(settings.idleThresholdSeconds(), c.expected);
    }
}

TEST(AppSettings, DailyGoalIsAPositiveNumberCappedAtTwentyFourHours)
{
    struct Case {
        QVariant stored; // invalid: the key is unset
        double expected;
    };
    // Unset, zero, negative, non-numeric and NaN all give 2.0. Values above 24 read as 24, so 30
    // gives 24.0. Text that parses as a number, such as "3.5", counts as that number.
    const Case cases[] = {
        { QVariant(), 2.0 },
        { 0.0, 2.0 },
        { -3.0, 2.0 },
        { 30.0, 24.0 },
        { 24.0, 24.0 },
        { 1.5, 1.5 },
        { 0.25, 0.25 },
        { QStringLiteral("lots"), 2.0 },
        { QStringLiteral("3.5"), 3.5 },
        { std::numeric_limits<double>::quiet_NaN(), 2.0 },
    };
    for (const Case& c : cases) {
        AppSettings settings(freshFile());
        if (c.stored.isValid())
            settings.store().setValue(QStringLiteral("goal.dailyHours"), c.stored);
        EXPECT_DOUBLE_EQ(settings.dailyGoalHours(), c.expected) << c.stored.toString().toStdString();
    }
    // Written uncapped: the cap applies when it is read.
    const QString path = freshFile();
    {
        AppSettings settings(path);
        settings.setDailyGoalHours(30);
        EXPECT_DOUBLE_EQ(settings.dailyGoalHours(), 24.0);
    }
    // A new instance on the same path reads the raw stored value, 30, once the first has gone out
    // of scope.
    EXPECT_DOUBLE_EQ(AppSettings(path).store().value(QStringLiteral("goal.dailyHours")).toDouble(), 30.0);
}

TEST(AppSettings, AnythingButAKnownStyleNameReadsAsNatural)
{
    const QString path = freshFile();
    AppSettings settings(path);
    // Each of these is rejected: an empty string, a known name in the wrong case, an unknown name,
    // and non-string types, even a list holding a valid name.
    const QVariant stored[] = { QString(), QStringLiteral("Clock"), QStringLiteral("seconds"), 3, true,
        QStringList { QStringLiteral("clock") } };
    for (const QVariant& value : stored) {
        settings.store().setValue(QStringLiteral("format.duration"), value);
        EXPECT_EQ(settings.durationStyle(), DurationStyle::natural) << value.toString().toStdString();
    }
    // Also as read back from the file, where every value is text.
    settings.store().setValue(QStringLiteral("format.duration"), 3);
    // Forces the int 3 into the file, so the new instance on this path reads it back as the text
    // "3".
    settings.sync();
    EXPECT_EQ(AppSettings(path).durationStyle(), DurationStyle::natural);

    // Only a known name spelled exactly moves the result off natural.
    settings.store().setValue(QStringLiteral("format.duration"), QStringLiteral("hoursMinutes"));
    EXPECT_EQ(settings.durationStyle(), DurationStyle::hoursMinutes);
}

TEST(AppSettings, MigrationVersionIsAWholeNumberElseZero)
{
    // Text counts only if it is a whole number: "1" reads as 1, while "one" and "1.5" both fall
    // back to 0.
    const struct {
        QVariant stored;
        int expected;
    } cases[] = { { QVariant(), 0 }, { 1, 1 }, { QStringLiteral("1"), 1 }, { QStringLiteral("one"), 0 },
        { QStringLiteral("1.5"), 0 } };
    for (const auto& c : cases) {
        AppSettings settings(freshFile());
        if (c.stored.isValid())
            settings.store().setValue(QStringLiteral("skills.taxonomyMigrationVersion"), c.stored);
        EXPECT_EQ(settings.skillTaxonomyMigrationVersion(), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(AppSettings, EraseLeavesNoPreferenceAndEmptiesTheFileAtOnce)
{
    const QString path = freshFile();
    AppSettings settings(path);
    settings.setDailyGoalHours(6);
    settings.setOnboardDone(true);
    settings.setLoginAutoRegistered(true);
    settings.setSkillTaxonomyMigrationVersion(1);
    // Puts the values into the file first, so the emptying checked later removes real lines on
    // disk.
    settings.sync();
    // Attached after the writes, so these spies count only what eraseAll emits.
    QSignalSpy goal(&settings, &AppSettings::dailyGoalHoursChanged);
    QSignalSpy login(&settings, &AppSettings::loginAutoRegisteredChanged);
    // eraseAll must raise this counter by exactly one.
    const quint64 erasures = settings.erasures();

    settings.eraseAll();

    EXPECT_EQ(settings.erasures(), erasures + 1);
    // Both keys held non-default values, and each emits its changed signal once during the erase.
    EXPECT_EQ(goal.size(), 1);
    EXPECT_EQ(login.size(), 1);
    EXPECT_DOUBLE_EQ(settings.dailyGoalHours(), 2.0);
    EXPECT_FALSE(settings.isOnboardDone());
    EXPECT_FALSE(settings.isLoginAutoRegistered());
    EXPECT_EQ(settings.skillTaxonomyMigrationVersion(), 0);
    // Emptied before it returns, and nothing comes back with a later write.
    const auto storedLines = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('=') : -1;
    };
    // storedLines counts '=' characters as key=value lines and returns -1 if the file cannot be
    // opened, so this check also requires the file to still exist.
    EXPECT_EQ(storedLines(), 0);
    // A sync after the erase must not write the old values back from memory.
    settings.sync();
    EXPECT_EQ(storedLines(), 0);
    // A new instance on the path confirms that nothing survived on disk.
    EXPECT_FALSE(AppSettings(path).isLoginAutoRegistered());
}
