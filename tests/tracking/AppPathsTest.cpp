#include "tracking/AppPaths.h"

#include "tracking/AppSettings.h"

#include "support/ChildProcess.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

int pathModeOf(const QString& path)
{
    struct stat info { };
    if (::lstat(native(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(bytes);
    file.close();
    ::chmod(native(path).constData(), static_cast<mode_t>(mode));
}

// Temporary files of the protected write left in a folder.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral(".*.tmp") }, QDir::Files | QDir::Hidden | QDir::System);
}

// In a child: no file may grow beyond `bytes`, and crossing the limit fails the write instead of killing us.
void limitFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { bytes, bytes };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

int codeOf(const std::optional<FileError>& error)
{
    return error ? error->code : 0;
}

} // namespace

TEST(AppPaths, DataFolderLivesInTheUserDataFolderAndComesBack)
{
    const QString folder = test::testDataHome() + QStringLiteral("/Forvale");
    EXPECT_EQ(AppPaths::supportDir(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(pathModeOf(folder), 0700);
    EXPECT_EQ(AppPaths::allDataFiles(),
        QStringList({ folder + QStringLiteral("/sessions.jsonl"), folder + QStringLiteral("/open-session.json"),
            folder + QStringLiteral("/skills.json"), folder + QStringLiteral("/auto-rules.json"),
            folder + QStringLiteral("/corrupt-sessions.jsonl"), folder + QStringLiteral("/kept-notes.json") }));
    EXPECT_EQ(AppPaths::sessionsFile(), AppPaths::allDataFiles().at(0));
    EXPECT_EQ(AppPaths::openSessionMarker(), AppPaths::allDataFiles().at(1));
    EXPECT_EQ(AppPaths::skillsFile(), AppPaths::allDataFiles().at(2));
    EXPECT_EQ(AppPaths::autoRulesFile(), AppPaths::allDataFiles().at(3));
    EXPECT_EQ(AppPaths::corruptSessionsFile(), AppPaths::allDataFiles().at(4));
    EXPECT_EQ(AppPaths::keptNotesFile(), AppPaths::allDataFiles().at(5));
    // Every interrupted session's file follows, whatever its name: erase everything takes them all.
    const QUuid interrupted = QUuid::fromString(QStringLiteral("{0b5e2c1a-7d4f-4e6a-9c3b-2f1e0d9c8b7a}"));
    EXPECT_EQ(AppPaths::orphanedSessionMarker(interrupted),
        folder + QStringLiteral("/orphaned-session-0b5e2c1a-7d4f-4e6a-9c3b-2f1e0d9c8b7a.json"));
    for (const QString& name : { QStringLiteral("orphaned-session.json"), QStringLiteral("orphaned-session-next.json"),
             QStringLiteral("orphaned-session-0b5e2c1a-7d4f-4e6a-9c3b-2f1e0d9c8b7a.json"),
             QStringLiteral(".orphaned-session-x.json.tmp"), QStringLiteral("orphaned-session.json.unreadable-1") })
        ASSERT_FALSE(AppPaths::writeProtected("{}", folder + QLatin1Char('/') + name));
    EXPECT_EQ(AppPaths::allDataFiles().mid(6),
        QStringList({ folder + QStringLiteral("/orphaned-session-0b5e2c1a-7d4f-4e6a-9c3b-2f1e0d9c8b7a.json"),
            folder + QStringLiteral("/orphaned-session-next.json"),
            folder + QStringLiteral("/orphaned-session.json") }));

    // Nothing is cached: a folder deleted while running is back at the next access.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    AppPaths::sessionsFile();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppPaths::supportDir(), test::testHome() + QStringLiteral("/.local/share/Forvale"));
    EXPECT_TRUE(QFileInfo(AppPaths::supportDir()).isDir());
}

TEST(AppPaths, MovesTheOldFolderOnlyWhenTheNewOneIsMissing)
{
    for (const bool newExists : { false, true }) {
        const QString base = test::testHome() + (newExists ? QStringLiteral("/both") : QStringLiteral("/onlyOld"));
        qputenv("XDG_DATA_HOME", base.toUtf8());
        writeFile(base + QStringLiteral("/Ostrand/sessions.jsonl"), "old\n");
        if (newExists)
            writeFile(base + QStringLiteral("/Forvale/sessions.jsonl"), "new\n");

        EXPECT_EQ(contentsOf(AppPaths::sessionsFile()), newExists ? "new\n" : "old\n");
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral("/Ostrand/sessions.jsonl")), newExists);
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral("/Ostrand")), newExists);
    }
}

TEST(AppPaths, FailedMoveLeavesTheOldFolderAndUsesAnEmptyNewOne)
{
    if (!test::isRoot())
        GTEST_SKIP() << "needs root to make the move fail for an unprivileged child";
    // In a sticky shared folder nobody may move another user's folder, but may create one of their own.
    const QString base = test::testDataHome();
    ::chmod(native(base).constData(), 01777);
    writeFile(base + QStringLiteral("/Ostrand/sessions.jsonl"), "old\n");
    ::chmod(native(base + QStringLiteral("/Ostrand")).constData(), 0755);

    EXPECT_EQ(test::runUnprivileged([] { return QFileInfo(AppPaths::supportDir()).isDir() ? 0 : 1; }), 0);
    EXPECT_EQ(contentsOf(base + QStringLiteral("/Ostrand/sessions.jsonl")), "old\n");
    EXPECT_TRUE(
        QDir(base + QStringLiteral("/Forvale")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Later accesses use the new folder and leave the old one alone.
    EXPECT_FALSE(QFileInfo::exists(AppPaths::sessionsFile()));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/Ostrand/sessions.jsonl")));
    ::chmod(native(base).constData(), 0755);
}

TEST(AppPaths, ProtectedWriteCreatesPrivateFoldersAndReplacesWhole)
{
    const QString root = test::testHome() + QStringLiteral("/fresh");
    const QString target = root + QStringLiteral("/a/b/skills.json");
    EXPECT_FALSE(AppPaths::writeProtected("[1]", target));
    EXPECT_EQ(contentsOf(target), "[1]");
    EXPECT_EQ(pathModeOf(target), 0600);
    EXPECT_EQ(pathModeOf(root), 0700);
    EXPECT_EQ(pathModeOf(root + QStringLiteral("/a")), 0700);
    EXPECT_EQ(pathModeOf(root + QStringLiteral("/a/b")), 0700);

    writeFile(target, "a much longer previous content", 0644);
    EXPECT_FALSE(AppPaths::writeProtected("[2]", target));
    EXPECT_EQ(contentsOf(target), "[2]");
    EXPECT_EQ(pathModeOf(target), 0600);

    EXPECT_FALSE(AppPaths::writeProtected(QByteArray(), target));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(contentsOf(target), QByteArray());
    EXPECT_TRUE(leftovers(root + QStringLiteral("/a/b")).isEmpty());
}

TEST(AppPaths, ProtectedWriteFailuresLeaveTheTargetAsItWasAndNoTemporaryFile)
{
    enum class Run { here, unprivileged, limitedFileSize };
    struct Case {
        const char* what;
        std::function<QString(const QString& folder)> setUp; // returns the target
        Run run;
        int expectedCode;
        const char* failingName; // the name the error's description starts with
    };
    const QByteArray old = "old contents\n";
    const Case cases[] = {
        { "target is a folder",
            [&](const QString& folder) {
                const QString target = folder + QStringLiteral("/skills.json");
                writeFile(target + QStringLiteral("/inside"), old);
                return target;
            },
            Run::here, EISDIR, "skills.json" },
        { "folder is a file",
            [&](const QString& folder) {
                writeFile(folder + QStringLiteral("/plain"), old);
                return folder + QStringLiteral("/plain/skills.json");
            },
            Run::here, ENOTDIR, "plain" },
        { "read-only folder",
            [&](const QString& folder) {
                const QString target = folder + QStringLiteral("/skills.json");
                writeFile(target, old);
                if (::chown(native(folder).constData(), test::unprivilegedId, test::unprivilegedId) != 0) {
                    // Not root: the folder is ours already.
                }
                ::chmod(native(folder).constData(), 0500);
                return target;
            },
            Run::unprivileged, EACCES, "skills.json" },
        { "write fails midway",
            [&](const QString& folder) {
                const QString target = folder + QStringLiteral("/skills.json");
                writeFile(target, old);
                return target;
            },
            Run::limitedFileSize, EFBIG, "skills.json" },
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString folder = test::testHome() + QStringLiteral("/case") + QString::number(index++);
        QDir().mkpath(folder);
        const QString target = c.setUp(folder);
        const QByteArray bytes(4096, 'n');
        int code = 0;
        switch (c.run) {
        case Run::here: {
            const auto error = AppPaths::writeProtected(bytes, target);
            code = codeOf(error);
            if (error) {
                EXPECT_EQ(error->description.toStdString(),
                    (QString::fromUtf8(c.failingName) + QStringLiteral(": ") + qt_error_string(c.expectedCode))
                        .toStdString());
            }
            break;
        }
        case Run::unprivileged:
            code = test::runUnprivileged([&] { return codeOf(AppPaths::writeProtected(bytes, target)); });
            break;
        case Run::limitedFileSize:
            code = test::runInChild([&] {
                limitFileSize(100);
                return codeOf(AppPaths::writeProtected(bytes, target));
            });
            break;
        }
        ::chmod(native(folder).constData(), 0700);
        EXPECT_EQ(code, c.expectedCode) << c.what;
        const QString existing = QFileInfo(target).isDir() ? target + QStringLiteral("/inside") : target;
        EXPECT_EQ(contentsOf(QFileInfo::exists(existing) ? existing : folder + QStringLiteral("/plain")), old)
            << c.what;
        EXPECT_TRUE(leftovers(folder).isEmpty()) << c.what << ": " << leftovers(folder).join(u' ').toStdString();
    }
}

TEST(AppPaths, AppendAddsAtTheEndAndTakesBackAFailedAppend)
{
    const QString log = AppPaths::sessionsFile();
    const auto first = AppPaths::appendDurably("one\n", log);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(first.lengthBefore, 0);
    EXPECT_EQ(pathModeOf(log), 0600);
    const auto second = AppPaths::appendDurably("two\n", log);
    EXPECT_FALSE(second.error);
    EXPECT_EQ(second.lengthBefore, 4);
    EXPECT_EQ(contentsOf(log), "one\ntwo\n");

    // The limit lets part of the line through before the write fails; that part is cut away again.
    const int code = test::runInChild([&] {
        limitFileSize(12);
        const auto failed = AppPaths::appendDurably("three is a long line\n", log);
        return failed.lengthBefore == 8 ? codeOf(failed.error) : 99;
    });
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(contentsOf(log), "one\ntwo\n");

    const auto unopenable = AppPaths::appendDurably("x\n", AppPaths::supportDir());
    EXPECT_EQ(unopenable.lengthBefore, -1);
    EXPECT_EQ(codeOf(unopenable.error), EISDIR);
}

TEST(AppPaths, RemoveIfPresentRemovesFilesAndLinksOnly)
{
    const QString folder = AppPaths::supportDir();
    const QString file = folder + QStringLiteral("/file");
    const QString tree = folder + QStringLiteral("/tree");
    const QString link = folder + QStringLiteral("/link");
    const QString dangling = folder + QStringLiteral("/dangling");
    writeFile(file, "x");
    writeFile(tree + QStringLiteral("/inner/leaf"), "x");
    ASSERT_EQ(::symlink(native(tree + QStringLiteral("/inner/leaf")).constData(), native(link).constData()), 0);
    ASSERT_EQ(::symlink("/nonexistent/target", native(dangling).constData()), 0);
    for (const QString& path : { file, link, dangling, folder + QStringLiteral("/missing") }) {
        EXPECT_FALSE(AppPaths::removeIfPresent(path)) << qPrintable(path);
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << qPrintable(path);
    }
    // A link goes, not what it leads to; a folder where a file belongs stays with everything in it.
    EXPECT_EQ(contentsOf(tree + QStringLiteral("/inner/leaf")), "x");
    EXPECT_EQ(codeOf(AppPaths::removeIfPresent(tree)), EISDIR);
    EXPECT_EQ(contentsOf(tree + QStringLiteral("/inner/leaf")), "x");

    writeFile(file, "x");
    ::chmod(native(folder).constData(), 0555);
    const int code = test::runUnprivileged([&] { return codeOf(AppPaths::removeIfPresent(file)); });
    ::chmod(native(folder).constData(), 0700);
    EXPECT_EQ(code, EACCES);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(AppPaths, PermissionPassLeavesAFileAtTheFoldersPathAlone)
{
    const QString folder = AppPaths::supportDir();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "notes", 0644);
    AppPaths::enforcePrivatePermissions();
    EXPECT_EQ(pathModeOf(folder), 0644);
    EXPECT_EQ(contentsOf(folder), "notes");
    ASSERT_TRUE(QFile::remove(folder));
}

TEST(AppPaths, DataFolderProblemSaysWhyNothingCanBeSaved)
{
    const QString folder = AppPaths::supportDir();
    const QString base = QFileInfo(folder).absolutePath();
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool unprivileged;
        int expectedCode; // 0: usable
    } cases[] = {
        { "a usable folder", [] {}, false, 0 },
        { "missing, made again", [&] { QDir(folder).removeRecursively(); }, false, 0 },
        { "a file in its place",
            [&] {
                QDir(folder).removeRecursively();
                writeFile(folder, "x", 0600);
            },
            false, ENOTDIR },
        { "a folder that cannot be written", [&] { ::chmod(native(folder).constData(), 0500); }, true, EACCES },
        { "cannot be created",
            [&] {
                QDir(folder).removeRecursively();
                ::chmod(native(base).constData(), 0555);
            },
            true, EACCES },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const int code = c.unprivileged ? test::runUnprivileged([] { return codeOf(AppPaths::dataFolderProblem()); })
                                        : codeOf(AppPaths::dataFolderProblem());
        ::chmod(native(base).constData(), 0755);
        if (QFileInfo(folder).isDir())
            ::chmod(native(folder).constData(), 0700);
        EXPECT_EQ(code, c.expectedCode);
        if (QFileInfo(folder).isDir()) {
            EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                << "the check leaves nothing behind";
        } else {
            QFile::remove(folder);
        }
    }
}

TEST(AppPaths, HostileThingsInAFilesPlaceAreNamedAndLeftAlone)
{
    using test::Hostile;
    const QString notRegular = QStringLiteral("skills.json: Not a regular file");
    const QString isFolder = QStringLiteral("skills.json: Is a directory");
    const QString leadsNowhere = QStringLiteral("skills.json: No such file or directory");
    const QString othersFile = QStringLiteral("skills.json: Links to a file of another user");
    // The error each operation reports, or none where it works (through a link, on the file the link leads to).
    struct Case {
        Hostile kind;
        std::optional<QString> read, write, append, remove;
    };
    const Case cases[] = {
        { Hostile::fifo, notRegular, notRegular, notRegular, notRegular },
        { Hostile::folder, isFolder, isFolder, isFolder, isFolder },
        { Hostile::socket, notRegular, notRegular, notRegular, notRegular },
        { Hostile::device, notRegular, notRegular, notRegular, std::nullopt },
        { Hostile::danglingLink, leadsNowhere, leadsNowhere, leadsNowhere, std::nullopt },
        { Hostile::linkToFile, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        // Read, and the link itself removed, but never written through.
        { Hostile::linkToOthersFile, std::nullopt, othersFile, othersFile, std::nullopt },
        { Hostile::empty, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    enum class Operation { read, write, append, remove };
    const test::HangGuard guard;
    int index = 0;
    for (const Case& c : cases) {
        if (!test::canMake(c.kind))
            continue;
        for (const Operation operation : { Operation::read, Operation::write, Operation::append, Operation::remove }) {
            const QString folder = test::testHome() + QStringLiteral("/hostile") + QString::number(index++);
            const QString path = folder + QStringLiteral("/skills.json");
            const QString target = path + QStringLiteral(".target"); // where a link to a file leads
            QDir().mkpath(folder);
            ASSERT_TRUE(test::makeHostile(c.kind, path, "old\n")) << test::nameOf(c.kind);
            SCOPED_TRACE(std::string(test::nameOf(c.kind)) + ", operation " + std::to_string(int(operation)));
            const bool isLinkToFile = c.kind == Hostile::linkToFile || c.kind == Hostile::linkToOthersFile;
            const QString written = isLinkToFile ? target : path;

            std::optional<FileError> error;
            std::optional<QString> expected;
            switch (operation) {
            case Operation::read: {
                const AppPaths::FileRead read = AppPaths::readDataFile(path);
                error = read.error;
                expected = c.read;
                EXPECT_EQ(
                    read.status, expected ? AppPaths::FileRead::Status::unreadable : AppPaths::FileRead::Status::read);
                if (!expected) {
                    EXPECT_EQ(read.bytes, contentsOf(written));
                }
                break;
            }
            case Operation::write:
                error = AppPaths::writeProtected("new\n", path);
                expected = c.write;
                if (!expected) {
                    EXPECT_EQ(contentsOf(written), "new\n");
                }
                break;
            case Operation::append: {
                const QByteArray before = c.append ? QByteArray() : contentsOf(written);
                error = AppPaths::appendDurably("new\n", path).error;
                expected = c.append;
                if (!expected) {
                    EXPECT_EQ(contentsOf(written), before + "new\n");
                }
                break;
            }
            case Operation::remove:
                error = AppPaths::removeIfPresent(path);
                expected = c.remove;
                if (!expected) {
                    EXPECT_EQ(test::kindAt(path), QStringLiteral("missing"));
                }
                break;
            }
            EXPECT_EQ(error ? std::optional(error->description) : std::nullopt, expected);
            if (expected) {
                EXPECT_TRUE(test::isUntouched(c.kind, path)) << test::kindAt(path).toStdString();
            }
            // One rule for all that is not a file, so the user hears the same remedy for each.
            const bool isNoFile = c.kind == Hostile::fifo || c.kind == Hostile::folder || c.kind == Hostile::socket
                || c.kind == Hostile::device;
            if (error && isNoFile) {
                EXPECT_EQ(error->cause, FileError::Cause::notRegularFile);
            }
            // A link keeps leading to the file it led to; what it leads to is never removed with it.
            if (isLinkToFile) {
                EXPECT_EQ(test::kindAt(path),
                    operation == Operation::remove ? QStringLiteral("missing") : QStringLiteral("link"));
                EXPECT_EQ(test::kindAt(target), QStringLiteral("file"));
            }
            if (c.kind == Hostile::linkToOthersFile) {
                EXPECT_EQ(contentsOf(target), "old\n");
                EXPECT_EQ(pathModeOf(target), 0644);
            }
            EXPECT_TRUE(leftovers(folder).isEmpty());
        }
    }
}

// Root owns every file of the system: its link in a file's place is written through only to a file in the link's
// own folder, never to one anywhere else, which is left byte for byte. A user's link to a file of their own, in a
// synced folder say, is followed wherever it leads.
TEST(AppPaths, AsRootALinkLeadingOutOfItsFolderIsNeverWrittenThrough)
{
    const QString outside = test::testHome() + u"/elsewhere"_s;
    const QString refused = u"sessions.jsonl: Links out of its folder, which is not followed as root"_s;
    struct Operation {
        const char* name;
        std::function<std::optional<FileError>(const QString& path)> run;
        QByteArray wrote; // what a followed link's file holds afterwards
    };
    const Operation operations[] = {
        { "append", [](const QString& path) { return AppPaths::appendDurably("new\n", path).error; }, "old\nnew\n" },
        { "protected write", [](const QString& path) { return AppPaths::writeProtected("new\n", path); }, "new\n" },
    };
    struct Case {
        const char* what;
        bool root;
        QString folder; // where the link stands
        QString target; // where it leads
        bool followed;
    };
    const QString data = AppPaths::supportDir();
    const Case cases[] = {
        { "root, to a file elsewhere", true, data, outside + u"/decoy"_s, false },
        { "root, to a file in a folder of its own folder", true, data, data + u"/synced/sessions.jsonl"_s, true },
        { "a user, to a file of their own elsewhere", false, test::testHome() + u"/user/data"_s,
            test::testHome() + u"/user/synced/sessions.jsonl"_s, true },
    };
    for (const Case& c : cases) {
        if (c.root && !test::isRoot())
            continue; // only root can be root
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(c.what) + ", " + operation.name);
            const QString link = c.folder + u"/sessions.jsonl"_s;
            QFile::remove(link);
            writeFile(c.target, "old\n");
            QDir().mkpath(c.folder);
            ASSERT_EQ(::symlink(native(c.target).constData(), native(link).constData()), 0);
            const auto run = [&] {
                const std::optional<FileError> error = operation.run(link);
                if (c.followed)
                    return !error && contentsOf(c.target) == operation.wrote ? 0 : 1;
                return error && error->description == refused && contentsOf(c.target) == "old\n" ? 0 : 1;
            };
            int outcome = 0;
            if (c.root) {
                outcome = run();
            } else {
                // The user's own folders and file, the link written by the user.
                for (const QString& path :
                    { c.folder, QFileInfo(c.target).absolutePath(), test::testHome() + u"/user"_s })
                    ::chown(native(path).constData(), test::unprivilegedId, test::unprivilegedId);
                ::chown(native(c.target).constData(), test::unprivilegedId, test::unprivilegedId);
                ::lchown(native(link).constData(), test::unprivilegedId, test::unprivilegedId);
                outcome = test::runUnprivileged(run);
            }
            EXPECT_EQ(outcome, 0);
            EXPECT_EQ(QFile::symLinkTarget(link), c.target) << "the link itself changed";
            EXPECT_TRUE(leftovers(c.folder).isEmpty());
            EXPECT_TRUE(leftovers(QFileInfo(c.target).absolutePath()).isEmpty());
        }
    }

    // The preferences go by the same rule.
    if (test::isRoot()) {
        const QString decoy = outside + u"/decoy.conf"_s;
        writeFile(decoy, "[General]\nkept=1\n");
        const QString preferencesFile = test::testConfigHome() + u"/Forvale/Forvale.conf"_s;
        QDir().mkpath(QFileInfo(preferencesFile).absolutePath());
        QFile::remove(preferencesFile);
        ASSERT_EQ(::symlink(native(decoy).constData(), native(preferencesFile).constData()), 0);
        {
            AppSettings settings(preferencesFile);
            settings.setDailyGoalHours(3);
            // The write waits for its delay: it is made now, before the decoy is looked at.
            settings.sync();
            EXPECT_EQ(contentsOf(decoy), "[General]\nkept=1\n");
        }
        EXPECT_EQ(contentsOf(decoy), "[General]\nkept=1\n");
    }
}

TEST(AppPaths, AnUnreadableFileIsReportedByName)
{
    const QString path = test::testHome() + QStringLiteral("/locked/skills.json");
    writeFile(path, "secret", 0000);
    if (test::isRoot()) {
        ASSERT_EQ(
            ::chown(native(QFileInfo(path).absolutePath()).constData(), test::unprivilegedId, test::unprivilegedId), 0);
        ASSERT_EQ(::chown(native(path).constData(), test::unprivilegedId, test::unprivilegedId), 0);
    }
    const int code = test::runUnprivileged([&] {
        const AppPaths::FileRead read = AppPaths::readDataFile(path);
        const bool named = read.error && read.error->description == QStringLiteral("skills.json: Permission denied");
        return read.status == AppPaths::FileRead::Status::unreadable && named ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(AppPaths::readDataFile(path + QStringLiteral(".missing")).status, AppPaths::FileRead::Status::missing);
}

TEST(AppPaths, FirstAppendCreatesTheFileWholeOrNotAtAll)
{
    const QString log = AppPaths::sessionsFile();
    // A full disk: before, the file was created first and stayed behind empty.
    const int code = test::runInChild([&] {
        limitFileSize(4);
        return codeOf(AppPaths::appendDurably("a line longer than the limit\n", log).error);
    });
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(test::kindAt(log), QStringLiteral("missing"));
    EXPECT_TRUE(leftovers(AppPaths::supportDir()).isEmpty());

    const auto created = AppPaths::appendDurably("one\n", log);
    EXPECT_FALSE(created.error);
    EXPECT_EQ(created.lengthBefore, 0);
    EXPECT_EQ(contentsOf(log), "one\n");
    EXPECT_EQ(pathModeOf(log), 0600);
}

// Only the names the protected write gives its temporary files here, for the files it writes here, are leftovers;
// a name that merely looks alike, anything but a regular file and another user's file stay.
TEST(AppPaths, LeftoverTemporaryFilesAreOnlyThoseOfTheProtectedWrite)
{
    const QString folder = AppPaths::supportDir() + QLatin1Char('/');
    const QString uuid = u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s;
    const struct {
        QString name;
        bool isLeftover;
    } cases[] = {
        { u".sessions.jsonl."_s + uuid + u".tmp"_s, true },
        { u".open-session.json."_s + uuid + u".tmp"_s, true },
        { u".skills.json."_s + uuid + u".tmp"_s, true },
        { u".auto-rules.json."_s + uuid + u".tmp"_s, true },
        { u".corrupt-sessions.jsonl."_s + uuid + u".tmp"_s, true },
        { u".kept-notes.json."_s + uuid + u".tmp"_s, true },
        { u".orphaned-session-6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d.json."_s + uuid + u".tmp"_s, true },
        { u".write-check."_s + uuid + u".tmp"_s, true },
        // Where a link among the data files leads, in this folder: the write replaces that file.
        { u".my-hours.jsonl."_s + uuid + u".tmp"_s, true },
        // Names the writes never make.
        { u".notes.txt."_s + uuid + u".tmp"_s, false },
        { u".skills.json.0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.tmp"_s, false },
        { u".skills.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F.tmp"_s, false },
        { u".skills.json."_s + uuid + u".tmp.keep"_s, false },
        { u"skills.json."_s + uuid + u".tmp"_s, false },
        { u".orphaned-session-notes.json."_s + uuid + u".tmp"_s, false },
        { u".sessions.jsonl.backup."_s + uuid + u".tmp"_s, false },
        { u".notes.tmp"_s, false },
    };
    for (const auto& c : cases)
        writeFile(folder + c.name, "x", 0600);
    writeFile(folder + u"my-hours.jsonl"_s, "", 0600);
    ASSERT_TRUE(QFile::link(folder + u"my-hours.jsonl"_s, folder + u"sessions.jsonl"_s));
    // A folder and a link by our naming are not leftovers of ours.
    QDir().mkpath(folder + u".skills.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1.tmp"_s);
    writeFile(folder + u"elsewhere"_s, "kept", 0600);
    ASSERT_TRUE(
        QFile::link(folder + u"elsewhere"_s, folder + u".skills.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F2.tmp"_s));
    // As root, a file of another user by our naming is theirs.
    const QString othersFile = folder + u".auto-rules.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F3.tmp"_s;
    if (::geteuid() == 0) {
        writeFile(othersFile, "theirs", 0600);
        ASSERT_EQ(::chown(QFile::encodeName(othersFile).constData(), 65534, 65534), 0);
    }

    QStringList expected;
    for (const auto& c : cases) {
        if (c.isLeftover)
            expected.append(folder + c.name);
    }
    expected.sort();
    QStringList found = AppPaths::leftoverTemporaryFiles();
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(AppPaths::removeLeftoverTemporaryFiles().isEmpty());
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + c.name), !c.isLeftover) << qPrintable(c.name);
    EXPECT_TRUE(QFileInfo(folder + u".skills.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1.tmp"_s).isDir());
    EXPECT_TRUE(QFileInfo(folder + u".skills.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F2.tmp"_s).isSymLink());
    EXPECT_EQ(contentsOf(folder + u"elsewhere"_s), "kept");
    if (::geteuid() == 0) {
        EXPECT_TRUE(QFileInfo::exists(othersFile));
    }
    EXPECT_TRUE(AppPaths::leftoverTemporaryFiles().isEmpty());
}

// What erase takes beside the data files: every other file of ours (a temporary file a crash left, a data file set
// aside as unreadable, a hidden copy of the log) and every copy of the log another program left with us, and nothing
// by a like name that is not ours or not a file.
TEST(AppPaths, EraseTakesEveryOtherFileOfOursBesideTheDataFiles)
{
    const QString folder = AppPaths::supportDir() + QLatin1Char('/');
    const struct {
        QString name;
        bool isOurs;
    } cases[] = {
        { u".skills.json.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp"_s, true },
        { u"kept-notes.json.unreadable-20260302T101500Z"_s, true },
        { u"kept-notes.json.unreadable-20260302T101500Z-2"_s, true },
        { u"skills.json.unreadable-20260302T101500Z"_s, true },
        { u"auto-rules.json.unreadable-20260302T101500Z"_s, true },
        { u"orphaned-session-6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d.json.unreadable-20260302T101500Z"_s, true },
        { u".sessions.jsonl.replaced-12-0F1E2D3C"_s, true },
        { u".sessions.jsonl.replaced-12+40@900-0F1E2D3C"_s, true },
        // Another program's copy of the log that a crash left with a rewrite's temporary name (its hidden copy names
        // a new file of another inode), and one that could not be merged: copies of the log, which goes too.
        { u".sessions.jsonl.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F4.tmp"_s, true },
        { u".sessions.jsonl.replaced-12-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F4.1"_s, true },
        { u"sessions.jsonl.unmerged-20260302T101500Z"_s, true },
        // Names no set-aside and no copy makes.
        { u"skills.json.unmerged-20260302T101500Z"_s, false },
        { u"notes.txt.unreadable-20260302T101500Z"_s, false },
        { u"kept-notes.json.unreadable-yesterday"_s, false },
        { u"kept-notes.json.unreadable-20260302T101500Z.bak"_s, false },
        { u".sessions.jsonl.replaced-x-0F1E2D3C"_s, false },
    };
    for (const auto& c : cases)
        writeFile(folder + c.name, "x", 0600);
    // A folder, a link and (as root) another user's file by names of ours are not ours.
    const QString folderByOurName = folder + u"skills.json.unreadable-20260302T101501Z"_s;
    QDir().mkpath(folderByOurName);
    writeFile(folder + u"elsewhere"_s, "kept", 0600);
    const QString link = folder + u".sessions.jsonl.replaced-0-LINK"_s;
    ASSERT_TRUE(QFile::link(folder + u"elsewhere"_s, link));
    const QString othersFile = folder + u"kept-notes.json.unreadable-20260302T101502Z"_s;
    if (::geteuid() == 0) {
        writeFile(othersFile, "theirs", 0600);
        ASSERT_EQ(::chown(QFile::encodeName(othersFile).constData(), 65534, 65534), 0);
    }

    EXPECT_TRUE(AppPaths::removeFilesMadeBeside().isEmpty());
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + c.name), !c.isOurs) << qPrintable(c.name);
    EXPECT_TRUE(QFileInfo(folderByOurName).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentsOf(folder + u"elsewhere"_s), "kept");
    if (::geteuid() == 0)
        EXPECT_TRUE(QFileInfo::exists(othersFile));
    QDir(AppPaths::supportDir()).removeRecursively();
}

TEST(AppPaths, PermissionPassTightensWhatExistsAndDropsTheSyncQueue)
{
    const QString folder = AppPaths::supportDir();
    ::chmod(native(folder).constData(), 0755);
    writeFile(AppPaths::sessionsFile(), "{}\n", 0644);
    writeFile(AppPaths::openSessionMarker(), "{}", 0666);
    writeFile(folder + QStringLiteral("/.instance.lock"), QByteArray(), 0644);
    writeFile(folder + QStringLiteral("/sync-queue.json"), "[]", 0600);

    AppPaths::enforcePrivatePermissions();

    EXPECT_EQ(pathModeOf(folder), 0700);
    EXPECT_EQ(pathModeOf(AppPaths::sessionsFile()), 0600);
    EXPECT_EQ(pathModeOf(AppPaths::openSessionMarker()), 0600);
    EXPECT_EQ(pathModeOf(folder + QStringLiteral("/.instance.lock")), 0644);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/sync-queue.json")));
    for (const QString& missing : { AppPaths::skillsFile(), AppPaths::autoRulesFile(), AppPaths::corruptSessionsFile(),
             AppPaths::keptNotesFile() })
        EXPECT_FALSE(QFileInfo::exists(missing)) << qPrintable(missing);
}

TEST(AppPaths, EachFailedOperationLeavesOneWarningNamingThePathButNotTheBytes)
{
    const QByteArray privateBytes = "a note nobody else may read\n";
    const auto folderAt = [](const QString& path) {
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    };
    const struct {
        const char* name;
        // Sets the scene in an empty folder; the path to work on.
        std::function<QString(const QString& folder)> prepare;
        std::function<bool(const QString& path)> fails;
        const char* reason; // empty: no failure and no warning
    } cases[] = {
        { "an append to a folder", [&](const QString& folder) { return folderAt(folder + u"/data.json"_s); },
            [&](const QString& path) { return bool(AppPaths::appendDurably(privateBytes, path).error); },
            "Is a directory" },
        // The missing file is made by the protected write inside the append: still one warning, not two.
        { "an append through a link that leads nowhere",
            [](const QString& folder) {
                EXPECT_TRUE(QFile::link(folder + u"/gone"_s, folder + u"/data.json"_s));
                return folder + u"/data.json"_s;
            },
            [&](const QString& path) { return bool(AppPaths::appendDurably(privateBytes, path).error); },
            "No such file or directory" },
        { "a write below a file",
            [](const QString& folder) {
                writeFile(folder + u"/blocker"_s, "x");
                return folder + u"/blocker/data.json"_s;
            },
            [&](const QString& path) { return bool(AppPaths::writeProtected(privateBytes, path)); },
            "Not a directory" },
        { "a read of a folder", [&](const QString& folder) { return folderAt(folder + u"/data.json"_s); },
            [](const QString& path) { return bool(AppPaths::readDataFile(path).error); }, "Is a directory" },
        { "a removal of a folder", [&](const QString& folder) { return folderAt(folder + u"/data.json"_s); },
            [](const QString& path) { return bool(AppPaths::removeIfPresent(path)); }, "Is a directory" },
        { "a read of a missing file", [](const QString& folder) { return folder + u"/data.json"_s; },
            [](const QString& path) {
                return AppPaths::readDataFile(path).status != AppPaths::FileRead::Status::missing;
            },
            "" },
        { "a removal of a missing file", [](const QString& folder) { return folder + u"/data.json"_s; },
            [](const QString& path) { return bool(AppPaths::removeIfPresent(path)); }, "" },
        { "a write that succeeds", [](const QString& folder) { return folder + u"/data.json"_s; },
            [&](const QString& path) { return bool(AppPaths::writeProtected(privateBytes, path)); }, "" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.prepare(folderAt(AppPaths::supportDir() + u"/case-"_s + QString::number(index++)));
        test::LogCapture log;
        const bool failed = c.fails(path);
        const QList<test::LogCapture::Message> warnings = log.warnings(QStringLiteral("forvale.tracking"));
        EXPECT_EQ(log.messages().size(), warnings.size());
        if (!*c.reason) {
            EXPECT_FALSE(failed);
            EXPECT_TRUE(warnings.isEmpty());
            continue;
        }
        EXPECT_TRUE(failed);
        ASSERT_EQ(warnings.size(), 1);
        const QString text = warnings[0].text;
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        EXPECT_FALSE(text.contains(u"nobody else"_s)) << text.toStdString();
    }
}
