// The crash harness's child. "seed" lays out a data folder as an earlier run leaves it; "run <journal>" works
// through a scripted sequence of everything that writes there (recovery keeps and discards, appends, note
// rewrites, deletions, marker writes, a practice session, a skills save and a rules save), noting in the journal,
// outside the data folder, each step as it begins and once it is reported done; "verify <journal>" is the fresh
// process after a crash: it reads everything back and checks it against what the journal says was reported. It
// prints each broken promise and exits 1 when there is one. "campaign <journal> <launch> <last>" is one launch of a
// series: it answers the interrupted sessions it is offered by a fixed rota (keep, discard, leave unanswered), then
// runs a session until it is killed; the last launch answers every one. "edits <journal>" edits three notes of a log
// another program appends to meanwhile; "launch" is the next launch's first read of the log. "follow <milliseconds>
// quit|crash" edits a note while another program holds the log and follows that program's copy for a while, then quits
// or ends as a crash would; "erase" is a launch that erases everything.
#include "automode/AutoRulesFile.h"
#include "automode/AutoSkillMonitor.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "tracking/AppPaths.h"
#include "tracking/SingleInstanceLock.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

using namespace forvale;

namespace {

// ---- What the seed holds

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
}

const QUuid a1 = QUuid::fromString(QStringLiteral("{A1000000-0000-4000-8000-000000000001}"));
const QUuid a2 = QUuid::fromString(QStringLiteral("{A2000000-0000-4000-8000-000000000002}"));
const QUuid a3 = QUuid::fromString(QStringLiteral("{A3000000-0000-4000-8000-000000000003}"));
// Interrupted sessions: one already on offer, one left in the running session's marker file.
const QUuid l0 = QUuid::fromString(QStringLiteral("{B0000000-0000-4000-8000-000000000000}"));
const QUuid l1 = QUuid::fromString(QStringLiteral("{B1000000-0000-4000-8000-000000000001}"));

QList<Session> seedSessions()
{
    return {
        Session(
            a1, QStringLiteral("building"), at(1, 9), at(1, 10), 3600, QStringLiteral("one"), Session::sourceMacApp),
        Session(a2, QStringLiteral("building"), at(1, 11), at(1, 11, 30), 1800, QString(), Session::sourceMacApp),
        Session(a3, QStringLiteral("marketing"), at(1, 14), at(1, 15), 3000, QStringLiteral("three"),
            Session::sourceManual),
    };
}

OpenSessionMarker seedMarker(const QUuid& id, int minutes)
{
    return OpenSessionMarker(id, QStringLiteral("building"), at(1, 20), 60 * minutes, at(1, 20, minutes));
}

// ---- States as one token each, for the journal

QString token(QString text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString skillsState(const QList<Skill>& skills)
{
    QStringList entries;
    for (const Skill& skill : skills)
        entries << skill.id() + QLatin1Char(':') + skill.name();
    return token(entries.join(u','));
}

QString rulesState(const QMap<QString, QString>& rules)
{
    QStringList entries;
    for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule)
        entries << rule.key() + QLatin1Char('=') + rule.value();
    return token(entries.join(u';'));
}

// The skills file as it stands, read without the tracker's forgiveness: none when it is not a whole catalogue.
std::optional<QString> skillsFileState()
{
    const std::optional<QByteArray> bytes = AppPaths::readWhole(AppPaths::skillsFile());
    if (!bytes)
        return std::nullopt;
    const std::optional<QJsonValue> value = TrackerJson::parse(*bytes);
    if (!value || !value->isArray())
        return std::nullopt;
    QList<Skill> skills;
    for (const QJsonValue& entry : value->toArray()) {
        const QJsonObject object = entry.toObject();
        skills << Skill(
            object.value(QStringLiteral("id")).toString(), object.value(QStringLiteral("name")).toString(), 0);
    }
    return skillsState(skills);
}

std::optional<QString> rulesFileState()
{
    const std::optional<QByteArray> bytes = AppPaths::readWhole(AppPaths::autoRulesFile());
    if (!bytes)
        return std::nullopt;
    const std::optional<AutoRulesFile::StoredState> state = AutoRulesFile::decode(*bytes);
    if (!state)
        return std::nullopt;
    return rulesState(state->rules);
}

// ---- The services of one process

struct Process {
    Process()
    {
        // The catalogue is at the current taxonomy already: loading it writes nothing.
        settings.setSkillTaxonomyMigrationVersion(TrackerCore::currentSkillTaxonomyMigrationVersion);
    }

    test::FakeClock clock { at(2, 9) };
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    test::FakeWorkspace workspace;
    test::FakeIdleSource idle { clock };
    std::unique_ptr<AutoSkillMonitor> monitor;

    AutoSkillMonitor& rules()
    {
        if (!monitor) {
            monitor
                = std::make_unique<AutoSkillMonitor>(AutoSkillMonitor::Services { clock, settings, workspace, idle });
            monitor->skillCatalogue = [this] { return catalogue.skills(); };
        }
        return *monitor;
    }
};

bool writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int seed()
{
    Process process;
    QByteArray log;
    for (const Session& session : seedSessions())
        log += *TrackerJson::encode(session) + '\n';
    if (!writeRaw(AppPaths::sessionsFile(), log)
        // Under the name an earlier version gave the one on offer.
        || !writeRaw(
            AppPaths::supportDir() + QStringLiteral("/orphaned-session.json"), *TrackerJson::encode(seedMarker(l0, 2)))
        || !writeRaw(AppPaths::openSessionMarker(), *TrackerJson::encode(seedMarker(l1, 3)))
        || !process.tracker.saveSkills(Skill::defaults()))
        return 2;
    process.catalogue.load(process.tracker);
    process.rules().loadIfNeeded();
    process.rules().drainPendingIO();
    return rulesFileState() ? 0 : 2;
}

// ---- The scripted run

class Journal {
public:
    explicit Journal(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            std::exit(2);
    }
    void note(const QString& line)
    {
        // Flushed at once: the kill that may follow leaves the page cache as it is.
        m_file.write((line + QLatin1Char('\n')).toUtf8());
    }

private:
    QFile m_file;
};

QString idText(const QUuid& id)
{
    return TrackerJson::uuidText(id);
}

int run(const QString& journalPath)
{
    Process process;
    Journal journal(journalPath);
    journal.note(QStringLiteral("state skills ") + skillsFileState().value_or(QStringLiteral("?")));
    journal.note(QStringLiteral("state rules ") + rulesFileState().value_or(QStringLiteral("?")));
    TrackerCore& tracker = process.tracker;

    // Launch: the lock, the leftovers of an earlier crash, the catalogue, the history.
    if (!SingleInstanceLock::acquire())
        return 3;
    (void)AppPaths::removeLeftoverTemporaryFiles();
    process.catalogue.load(tracker);
    (void)tracker.allSessions();

    // The session on offer is kept, the one behind it (offered next) discarded.
    const std::optional<OpenSessionMarker> kept = tracker.takeOrphanedMarker();
    if (!kept)
        return 4;
    journal.note(QStringLiteral("begin append ") + idText(kept->id()));
    if (!tracker.recoverSession(*kept))
        return 5;
    journal.note(QStringLiteral("end"));
    const std::optional<OpenSessionMarker> dropped = tracker.takeOrphanedMarker();
    if (!dropped)
        return 4;
    journal.note(QStringLiteral("begin discard ") + idText(dropped->id()));
    tracker.discardRecovery(*dropped);
    journal.note(QStringLiteral("end"));

    // A timed session: started, its marker refreshed after a minute and a half, stopped.
    if (!tracker.start(process.catalogue.by(u"building"), 0))
        return 6;
    const QUuid first = *tracker.currentSessionId();
    journal.note(QStringLiteral("start ") + idText(first));
    process.clock.advance(90);
    tracker.tick();
    tracker.drainPendingIO();
    journal.note(QStringLiteral("marker ") + idText(first));
    journal.note(QStringLiteral("begin append ") + idText(first));
    if (!tracker.stop())
        return 7;
    journal.note(QStringLiteral("end"));

    // The welcome's practice session: started, ticking past a minute, paused, resumed and stopped.
    process.clock.advance(30);
    if (!tracker.start(process.catalogue.by(u"building"), 0, StartReason::user, SessionKind::practice))
        return 14;
    journal.note(QStringLiteral("practice ") + idText(*tracker.currentSessionId()));
    process.clock.advance(90);
    tracker.tick();
    tracker.pause(process.clock.now());
    tracker.resume();
    tracker.drainPendingIO();
    if (!tracker.stop())
        return 14;

    // A typed-in session, its note rewritten, and a session of the seed deleted.
    process.clock.advance(600);
    journal.note(QStringLiteral("begin append note:first"));
    if (!tracker.logManual(QStringLiteral("marketing"), 25, QStringLiteral("first")))
        return 8;
    const SessionHistory history = tracker.allSessions();
    const auto manual = std::find_if(
        history.begin(), history.end(), [](const Session& session) { return session.note() == u"first"; });
    if (manual == history.end())
        return 8;
    const QUuid typed = manual->id();
    journal.note(QStringLiteral("end ") + idText(typed));
    journal.note(QStringLiteral("begin note ") + idText(typed) + QStringLiteral(" second"));
    if (!tracker.updateNote(typed, QStringLiteral("second")))
        return 9;
    journal.note(QStringLiteral("end"));
    journal.note(QStringLiteral("begin delete ") + idText(a2));
    if (!tracker.deleteSession(a2))
        return 10;
    journal.note(QStringLiteral("end"));

    // A new skill in the catalogue, and a rule for an application.
    QList<Skill> skills = process.catalogue.skills();
    skills << Skill(QStringLiteral("writing"), QStringLiteral("Writing"), 0x30D158);
    journal.note(QStringLiteral("begin skills ") + skillsState(skills));
    if (!tracker.saveSkills(skills))
        return 11;
    journal.note(QStringLiteral("end"));
    AutoSkillMonitor& monitor = process.rules();
    // Loading rewrites the file as it stands.
    journal.note(QStringLiteral("begin rules ") + rulesFileState().value_or(QStringLiteral("?")));
    monitor.loadIfNeeded();
    monitor.drainPendingIO();
    journal.note(QStringLiteral("end"));
    QMap<QString, QString> rules = monitor.rules();
    rules.insert(QStringLiteral("org.gnome.gedit"), QStringLiteral("writing"));
    journal.note(QStringLiteral("begin rules ") + rulesState(rules));
    monitor.setRule(QStringLiteral("org.gnome.gedit"), QStringLiteral("writing"));
    monitor.drainPendingIO();
    if (monitor.persistenceError())
        return 12;
    journal.note(QStringLiteral("end"));

    // A second session, still running when the process ends.
    process.clock.advance(60);
    if (!tracker.start(process.catalogue.by(u"writing"), 0))
        return 13;
    const QUuid second = *tracker.currentSessionId();
    journal.note(QStringLiteral("start ") + idText(second));
    process.clock.advance(70);
    tracker.tick();
    tracker.pause(process.clock.now());
    tracker.drainPendingIO();
    journal.note(QStringLiteral("marker ") + idText(second));
    journal.note(QStringLiteral("done"));
    std::fflush(nullptr);
    // Ends as a crash would, with nothing shut down.
    std::_Exit(0);
}

// ---- Note edits while another program appends

// "edits <journal>": three note edits of a log the driver laid out, one after another, each noted in the journal as it
// begins and once it is reported done, while the driver appends lines of its own.
int edits(const QString& journalPath)
{
    Process process;
    Journal journal(journalPath);
    TrackerCore& tracker = process.tracker;
    // Only the driver's own sessions: the other program's lines, as many as it wrote before this read, are not edited.
    std::vector<QUuid> seeded;
    for (const Session& session : tracker.allSessions()) {
        if (session.note().startsWith(u"seed "))
            seeded.push_back(session.id());
    }
    const auto count = static_cast<qsizetype>(seeded.size());
    if (count < 3)
        return 2;
    for (int k = 0; k < 3; ++k) {
        const QUuid id = seeded[static_cast<size_t>(k * count / 3 + 1)];
        const QString note = QStringLiteral("edit%1").arg(k);
        journal.note(QStringLiteral("begin note ") + idText(id) + QLatin1Char(' ') + note);
        if (!tracker.updateNote(id, note))
            return 9;
        journal.note(QStringLiteral("end"));
    }
    journal.note(QStringLiteral("done"));
    std::fflush(nullptr);
    std::_Exit(0);
}

// ---- A copy of the log another program holds, through a whole lifetime

// The application's launch: the copies a crash or a quit left taken and the history read, as the application makes
// it (off the I/O queue), then the tracker follows what it holds.
void launchAsTheApplicationDoes(TrackerCore& tracker)
{
    tracker.loadHistory();
    while (!tracker.isHistoryLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    (void)tracker.allSessions();
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// "follow <milliseconds> quit|crash": a launch, one note edit while another program writes to the log, then the
// tracker left to follow what that program writes for so long; then a quit, or an end as a crash's, with nothing
// shut down.
int follow(int milliseconds, bool quits)
{
    Process process;
    TrackerCore& tracker = process.tracker;
    launchAsTheApplicationDoes(tracker);
    QUuid edited;
    for (const Session& session : tracker.allSessions()) {
        if (session.note() == u"seed 150")
            edited = session.id();
    }
    if (edited.isNull())
        return 9;
    // A tool that renames its own copy over the log again and again may have the edit given up on: it is not made.
    (void)tracker.updateNote(edited, QStringLiteral("edited"));
    runFor(milliseconds);
    if (!quits) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

// "erase": a launch, then every data file erased as Settings' erase does it, the tracker's part first.
int erase()
{
    Process process;
    TrackerCore& tracker = process.tracker;
    launchAsTheApplicationDoes(tracker);
    tracker.discardOpenSessionForErase();
    tracker.drainPendingIO();
    int failures = 0;
    for (const QString& file : AppPaths::allDataFiles())
        failures += AppPaths::removeIfPresent(file).has_value();
    failures += static_cast<int>(AppPaths::removeFilesMadeBeside().size());
    return failures == 0 ? 0 : 4;
}

// ---- The fresh process after the crash

struct Step {
    QString kind; // "append", "note", "delete", "discard", "skills", "rules"
    QString subject; // an id, "note:<text>", or a state
    QString value; // the new note
};

struct Expectations {
    QMap<QUuid, QString> logged; // present exactly once, with this note
    QSet<QUuid> gone; // deleted: not in the log
    QSet<QUuid> interrupted; // a marker of a minute or more is on disk: offered or logged, not both
    QSet<QUuid> started; // its marker may be on disk, worth offering or not
    QSet<QUuid> discarded; // neither offered nor logged
    QSet<QUuid> practice; // never logged, never offered
    QString skills;
    QString rules;
    std::optional<Step> inFlight; // begun, not reported done: the crash came during it
    bool done = false;
};

Expectations replay(const QStringList& lines)
{
    Expectations expected;
    for (const Session& session : seedSessions())
        expected.logged.insert(session.id(), session.note());
    expected.interrupted = { l0, l1 };
    for (const QString& line : lines) {
        const QStringList words = line.split(u' ');
        const QString& word = words.value(0);
        if (word == u"state" && words.value(1) == u"skills") {
            expected.skills = words.value(2);
        } else if (word == u"state" && words.value(1) == u"rules") {
            expected.rules = words.value(2);
        } else if (word == u"start") {
            expected.started.insert(QUuid::fromString(words.value(1)));
        } else if (word == u"practice") {
            expected.practice.insert(QUuid::fromString(words.value(1)));
        } else if (word == u"marker") {
            expected.interrupted.insert(QUuid::fromString(words.value(1)));
        } else if (word == u"begin") {
            expected.inFlight = Step { words.value(1), words.value(2), words.value(3) };
        } else if (word == u"end" && expected.inFlight) {
            const Step step = *std::exchange(expected.inFlight, std::nullopt);
            const QUuid id = QUuid::fromString(words.size() > 1 ? words.value(1) : step.subject);
            if (step.kind == u"append") {
                const QString note = step.subject.startsWith(u"note:") ? step.subject.mid(5) : QString();
                expected.logged.insert(id, note);
                expected.interrupted.remove(id);
            } else if (step.kind == u"note") {
                expected.logged.insert(id, step.value);
            } else if (step.kind == u"delete") {
                expected.logged.remove(id);
                expected.gone.insert(id);
            } else if (step.kind == u"discard") {
                expected.interrupted.remove(id);
                expected.discarded.insert(id);
            } else if (step.kind == u"skills") {
                expected.skills = step.subject;
            } else if (step.kind == u"rules") {
                expected.rules = step.subject;
            }
        } else if (word == u"done") {
            expected.done = true;
        }
    }
    return expected;
}

class Verdict {
public:
    void fail(const QString& text)
    {
        std::printf("%s\n", qPrintable(text));
        m_failed = true;
    }
    void check(bool holds, const QString& text)
    {
        if (!holds)
            fail(text);
    }
    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

int verify(const QString& journalPath)
{
    QFile journalFile(journalPath);
    if (!journalFile.open(QIODevice::ReadOnly))
        return 2;
    const Expectations expected = replay(QString::fromUtf8(journalFile.readAll()).split(u'\n', Qt::SkipEmptyParts));
    const std::optional<Step>& flight = expected.inFlight;
    const auto inFlight = [&](const QString& kind, const QUuid& id) {
        return flight && flight->kind == kind && QUuid::fromString(flight->subject) == id;
    };
    Verdict verdict;

    // The raw files first, as the crash left them.
    const QByteArray log = AppPaths::readWhole(AppPaths::sessionsFile()).value_or(QByteArray());
    qsizetype unreadable = 0;
    forEachLogLine(log, [&](QByteArrayView line) {
        const std::optional<Session> session = TrackerJson::decodeSession(line);
        if (!session || !SessionRules::isValid(*session)) {
            ++unreadable;
            // Only the line being appended can be torn, and a torn line is no JSON at all.
            verdict.check(flight && flight->kind == u"append" && !TrackerJson::isJsonText(line),
                QStringLiteral("an unreadable line that is not the torn end of an append: ")
                    + QString::fromUtf8(line.toByteArray()));
        }
        return true;
    });
    verdict.check(unreadable <= 1, QStringLiteral("%1 unreadable lines").arg(unreadable));
    const QStringList markerFiles = AppPaths::orphanedSessionMarkers() << AppPaths::openSessionMarker();
    for (const QString& path : markerFiles) {
        if (const std::optional<QByteArray> bytes = AppPaths::readWhole(path))
            verdict.check(
                TrackerJson::decodeMarker(*bytes).has_value(), QStringLiteral("a marker that is not whole: ") + path);
    }
    const std::optional<QString> skills = skillsFileState();
    verdict.check(skills == expected.skills || (flight && flight->kind == u"skills" && skills == flight->subject),
        QStringLiteral("the skills file is neither the old nor the new catalogue: ")
            + skills.value_or(QStringLiteral("none")));
    const std::optional<QString> rules = rulesFileState();
    verdict.check(rules == expected.rules || (flight && flight->kind == u"rules" && rules == flight->subject),
        QStringLiteral("the rules file is neither the old nor the new rules: ")
            + rules.value_or(QStringLiteral("none")));

    // Then the next launch, as the application makes it.
    Process process;
    TrackerCore& tracker = process.tracker;
    if (!SingleInstanceLock::acquire())
        return 3;
    (void)AppPaths::removeLeftoverTemporaryFiles();
    process.catalogue.load(tracker);
    const SessionHistory history = tracker.allSessions();
    // The launch takes nothing from the log: a torn append stays, the one unreadable line, as the user's own would.
    verdict.check(AppPaths::readWhole(AppPaths::sessionsFile()).value_or(QByteArray()) == log,
        QStringLiteral("the launch changed the log"));
    verdict.check(history.unreadableCount() == unreadable,
        QStringLiteral("%1 unreadable lines after the launch, %2 before")
            .arg(history.unreadableCount())
            .arg(unreadable));
    QMap<QUuid, int> copies;
    for (const Session& session : history)
        ++copies[session.id()];
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy)
        verdict.check(copy.value() == 1, QStringLiteral("%1 copies of %2").arg(copy.value()).arg(idText(copy.key())));
    const auto noteOf = [&](const QUuid& id) -> std::optional<QString> {
        for (const Session& session : history) {
            if (session.id() == id)
                return session.note();
        }
        return std::nullopt;
    };

    QSet<QUuid> offered;
    // Every interrupted session, one launch after another: each is settled (discarded) to let the next move up.
    for (int launch = 0; launch < 6; ++launch) {
        const std::optional<OpenSessionMarker> marker = tracker.takeOrphanedMarker();
        if (!marker)
            break;
        offered.insert(marker->id());
        tracker.discardRecovery(*marker);
    }

    for (auto session = expected.logged.cbegin(); session != expected.logged.cend(); ++session) {
        const QUuid& id = session.key();
        const std::optional<QString> note = noteOf(id);
        if (inFlight(QStringLiteral("delete"), id))
            continue;
        verdict.check(note.has_value(), QStringLiteral("a session reported saved is lost: ") + idText(id));
        const bool noteInFlight = inFlight(QStringLiteral("note"), id) && note == flight->value;
        verdict.check(!note || *note == session.value() || noteInFlight,
            QStringLiteral("the note of %1 reads \"%2\"").arg(idText(id), note.value_or(QString())));
    }
    for (const QUuid& id : expected.gone)
        verdict.check(!noteOf(id), QStringLiteral("a deleted session is back: ") + idText(id));
    for (const Session& session : history) {
        const QUuid id = session.id();
        const bool known = expected.logged.contains(id) || expected.interrupted.contains(id)
            || inFlight(QStringLiteral("append"), id)
            || (flight && flight->subject == QStringLiteral("note:") + session.note());
        verdict.check(known, QStringLiteral("a session nobody saved: ") + idText(id));
    }
    for (const QUuid& id : expected.interrupted) {
        if (inFlight(QStringLiteral("discard"), id))
            continue;
        const bool logged = noteOf(id).has_value();
        verdict.check(logged || offered.contains(id),
            QStringLiteral("an interrupted session of a minute or more is not offered back: ") + idText(id));
        verdict.check(!(logged && offered.contains(id)),
            QStringLiteral("a session already in the log is offered back: ") + idText(id));
    }
    for (const QUuid& id : expected.discarded) {
        verdict.check(!offered.contains(id), QStringLiteral("a discarded session is offered again: ") + idText(id));
        verdict.check(!noteOf(id), QStringLiteral("a discarded session is in the log: ") + idText(id));
    }
    for (const QUuid& id : expected.practice) {
        verdict.check(!noteOf(id), QStringLiteral("the practice session is in the log: ") + idText(id));
        verdict.check(!offered.contains(id), QStringLiteral("the practice session is offered back: ") + idText(id));
    }
    for (const QUuid& id : offered) {
        verdict.check(expected.interrupted.contains(id) || expected.started.contains(id)
                || inFlight(QStringLiteral("discard"), id),
            QStringLiteral("a session offered back that nobody left open: ") + idText(id));
    }

    // The next append reads back as one more session, and nothing else changes.
    process.clock.advance(3600);
    verdict.check(tracker.logManual(QStringLiteral("building"), 5, QStringLiteral("after")),
        QStringLiteral("the next append failed"));
    const SessionHistory after = tracker.allSessions();
    // It starts a line of its own: a torn line before it does not swallow it.
    verdict.check(after.size() == history.size() + 1 && after.unreadableCount() == unreadable,
        QStringLiteral("the next append did not read back as one more session"));
    return verdict.failed() ? 1 : 0;
}

// ---- A campaign of crashes

// One launch of the campaign. Its journal lines: "offered <launch> <id>", "kept <launch> <id>", "discarded <launch>
// <id>", and
// "crashed <launch> <id>" just before the kill.
int campaign(const QString& journalPath, int launch, bool last)
{
    Process process;
    process.clock.advance(7200 * qint64(launch));
    // Cards shown at earlier launches: the rota goes on from there.
    qsizetype card = 0;
    QFile earlier(journalPath);
    if (earlier.open(QIODevice::ReadOnly))
        card = QString::fromUtf8(earlier.readAll()).count(QStringLiteral("offered "));
    earlier.close();
    Journal journal(journalPath);
    TrackerCore& tracker = process.tracker;
    if (!SingleInstanceLock::acquire())
        return 3;
    (void)AppPaths::removeLeftoverTemporaryFiles();
    process.catalogue.load(tracker);

    const QList<OpenSessionMarker> offered = tracker.takeOrphanedMarkers();
    for (const OpenSessionMarker& marker : offered)
        journal.note(QStringLiteral("offered %1 ").arg(launch) + idText(marker.id()));
    // The cards one after another, answered by a rota that leaves most unanswered, so that several wait at once.
    enum Answer { keep, discard, none };
    constexpr Answer rota[] = { none, keep, none, none, discard, none, none };
    for (const OpenSessionMarker& marker : offered) {
        const Answer answer = last ? (card % 2 == 0 ? keep : discard) : rota[size_t(card) % std::size(rota)];
        ++card;
        if (answer == keep) {
            if (!tracker.recoverSession(marker))
                return 5;
            journal.note(QStringLiteral("kept %1 ").arg(launch) + idText(marker.id()));
        } else if (answer == discard) {
            tracker.discardRecovery(marker);
            journal.note(QStringLiteral("discarded %1 ").arg(launch) + idText(marker.id()));
        } // else left unanswered: the user quits with the card up
    }
    if (last)
        return 0;

    // A session of a few minutes, its marker refreshed, then killed with the card of any unanswered one still up.
    if (!tracker.start(process.catalogue.by(u"building"), 0))
        return 6;
    const QUuid id = *tracker.currentSessionId();
    for (int second = 0; second < 150; ++second) {
        process.clock.advance(1);
        tracker.tick();
    }
    tracker.drainPendingIO();
    journal.note(QStringLiteral("crashed %1 ").arg(launch) + idText(id));
    std::fflush(nullptr);
    std::raise(SIGKILL);
    return 7;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString mode = arguments.value(1);
    if (mode == u"seed")
        return seed();
    if (mode == u"run")
        return run(arguments.value(2));
    if (mode == u"verify")
        return verify(arguments.value(2));
    if (mode == u"edits")
        return edits(arguments.value(2));
    if (mode == u"launch") {
        // The next launch's first read of the log, and nothing else.
        Process process;
        launchAsTheApplicationDoes(process.tracker);
        return 0;
    }
    if (mode == u"follow")
        return follow(arguments.value(2).toInt(), arguments.value(3) == u"quit");
    if (mode == u"erase")
        return erase();
    if (mode == u"campaign")
        return campaign(arguments.value(2), arguments.value(3).toInt(), arguments.value(4) == u"last");
    std::fprintf(stderr,
        "usage: %s seed | run <journal> | verify <journal> | edits <journal> | launch | campaign <journal> <launch> "
        "[last] | follow <milliseconds> quit|crash | erase\n",
        argv[0]);
    return 2;
}
