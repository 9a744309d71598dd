/*
 * Tests XdgLoginItem against real files under the test's config and data homes. The Exec line it
 * builds is parsed back with readExec and compared to the program it came from. The entry it
 * writes is compared byte for byte, and its status is read from entries written here by hand.
 * Registering is checked to install icons and unregistering to remove them. Files are read and
 * written directly, so each test checks what is on disk rather than what the item reports of
 * itself.
 */
#include "platform/linux/XdgLoginItem.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;
using Status = LoginItem::Status;

namespace {

// The folder every item here is given; it is built from the test config home, so it is also what
// defaultAutostartFolder should return while that variable points there.
QString autostartFolder()
{
    return test::testConfigHome() + QStringLiteral("/autostart");
}

// An empty array stands for both a missing file and an empty one; tests that care whether the file
// exists check that with QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    // Parent folders are made first, so an entry can be planted before the item ever writes one. A
    // failed mkpath is not checked here and shows up as the open failing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Reads an Exec value back the way a desktop reads it: string escapes first, then the quoting of each argument,
// then "%%" as a literal "%".
QStringList readExec(const QString& value)
{
    // First pass undoes the file's string escapes: backslash n, t and r become control characters,
    // and any other escaped character stands for itself. For example, backslash backslash quote
    // becomes backslash quote. A lone backslash at the very end is kept.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r') : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool inArgument = false;
    // Second pass splits on spaces outside quotes. Inside quotes a backslash makes the next
    // character literal, so backslash quote yields a quote.
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            // Marking an argument on a quote means a pair of empty quotes still yields an empty
            // argument instead of nothing.
            inArgument = true;
        } else if (c == u' ' && !quoted) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    // The percent rule comes last, after quoting, so "100%%u" inside a quoted path reads back as
    // "100%u".
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// Saves a variable's value and whether it was set at all. The destructor restores the value or
// unsets it, so a variable that was unset does not come back set but empty.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name)
        : m_name(name)
        , m_saved(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
    }
    ~EnvironmentVariable() { m_wasSet ? qputenv(m_name, m_saved) : qunsetenv(m_name); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace

TEST(XdgLoginItem, QuotesTheProgramAsDesktopEntriesRequire)
{
    // Each expected Exec value shows two layers. Inside the quotes, a quote, backslash, dollar or
    // backtick gets a backslash; then the file's string escaping doubles every backslash. So say
    // "hi" becomes say, backslash backslash, quote hi. A newline is written as backslash n, and a
    // percent is doubled.
    const struct {
        QString program;
        QString exec; // the Exec value as it stands in the file
    } cases[] = {
        { QStringLiteral("/usr/bin/forvale"), QStringLiteral(R"("/usr/bin/forvale" --login-item)") },
        { QStringLiteral("/home/ann/My Apps/Forvale.AppImage"),
            QStringLiteral(R"("/home/ann/My Apps/Forvale.AppImage" --login-item)") },
        { QStringLiteral(R"(/home/ann/say "hi"/forvale)"),
            QStringLiteral(R"("/home/ann/say \\"hi\\"/forvale" --login-item)") },
        { QStringLiteral(R"(/home/ann/back\slash/forvale)"),
            QStringLiteral(R"("/home/ann/back\\\\slash/forvale" --login-item)") },
        { QStringLiteral("/home/ann/$HOME/forvale"), QStringLiteral(R"("/home/ann/\\$HOME/forvale" --login-item)") },
        { QStringLiteral("/home/ann/100%u/forvale"), QStringLiteral(R"("/home/ann/100%%u/forvale" --login-item)") },
        { QStringLiteral("/home/ann/a`b`/forvale"), QStringLiteral(R"("/home/ann/a\\`b\\`/forvale" --login-item)") },
        { QStringLiteral("/home/ann/two\nlines/forvale"),
            QStringLiteral(R"("/home/ann/two\nlines/forvale" --login-item)") },
        { QStringLiteral(R"(/tmp/a b/"q"\x$y%z;'~'.AppImage)"),
            QStringLiteral(R"("/tmp/a b/\\"q\\"\\\\x\\$y%%z;'~'.AppImage" --login-item)") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        const QString exec = XdgLoginItem::execLine(c.program, { QStringLiteral("--login-item") });
        EXPECT_EQ(exec, c.exec);
        // The round trip checks that a desktop reading the value gets back exactly the program and
        // its argument, not only that the text matches.
        EXPECT_EQ(readExec(exec), QStringList({ c.program, u"--login-item"_s }));
    }
}

TEST(XdgLoginItem, ProgramsThatCannotBeWrittenMakeItUnavailable)
{
    // An empty path, a bare name without a folder, a path containing "=", and one containing a
    // control character each give an empty Exec line.
    const QString programs[] = {
        QString(),
        QStringLiteral("forvale"),
        QStringLiteral("/home/ann/a=b/forvale"),
        QStringLiteral("/home/ann/bell\a/forvale"),
    };
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_TRUE(XdgLoginItem::execLine(program, {}).isEmpty());
        XdgLoginItem item(program, autostartFolder());
        // With no Exec line the item reports unavailable, and registering writes no file at all.
        EXPECT_EQ(item.status(), Status::unavailable);
        EXPECT_FALSE(item.registerItem());
        EXPECT_FALSE(QFile::exists(item.filePath()));
    }
}

TEST(XdgLoginItem, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    XdgLoginItem item(QStringLiteral("/home/ann/Applications/Forvale 1.0.AppImage"), autostartFolder());
    EXPECT_EQ(item.filePath(), autostartFolder() + QStringLiteral("/forvale.desktop"));
    EXPECT_EQ(item.status(), Status::notRegistered);

    ASSERT_TRUE(item.registerItem()); // the autostart folder does not exist yet
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_TRUE(item.isEnabled());
    // The entry's lines come in this fixed order, ending with the key that switches autostart on.
    EXPECT_EQ(readFile(item.filePath()),
        QByteArray("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Forvale\n"
                   "Exec=\"/home/ann/Applications/Forvale 1.0.AppImage\" --login-item\n"
                   "X-GNOME-Autostart-enabled=true\n"));
    // Hidden files are listed too, so a leftover file from writing the entry would make the list
    // longer than one.
    EXPECT_EQ(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { u"forvale.desktop"_s });

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_FALSE(QFile::exists(item.filePath()));
    EXPECT_TRUE(item.unregisterItem()); // nothing left to remove is no failure
}

TEST(XdgLoginItem, InstallsTheIconWithTheEntryAndNamesIt)
{
    QImage square(256, 256, QImage::Format_ARGB32);
    square.fill(QColor(0x7A, 0x78, 0xFF));
    const QIcon icon(QPixmap::fromImage(square));
    const QString themeFolder = test::testDataHome() + QStringLiteral("/icons/hicolor");
    XdgLoginItem item(QStringLiteral("/usr/bin/forvale"), autostartFolder(), themeFolder, icon);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(readFile(item.filePath()),
        QByteArray("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Forvale\n"
                   "Exec=\"/usr/bin/forvale\" --login-item\n"
                   "Icon=forvale\n"
                   "X-GNOME-Autostart-enabled=true\n"));
    // One file per size in iconSizes, each scaled to that size; unregistering must remove every
    // one of them.
    ASSERT_EQ(item.iconPaths().size(), 4);
    for (const int size : XdgLoginItem::iconSizes) {
        const QString path = themeFolder + QStringLiteral("/%1x%1/apps/forvale.png").arg(size);
        EXPECT_TRUE(item.iconPaths().contains(path));
        const QImage written(path);
        EXPECT_EQ(written.size(), QSize(size, size)) << size;
    }
    ASSERT_TRUE(item.unregisterItem());
    for (const QString& path : item.iconPaths())
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();

    // An icon folder that cannot be made leaves the key out; the entry still starts the application.
    const QString blocked = test::testDataHome() + QStringLiteral("/blocked");
    // A file sitting at the theme folder's path makes creating the size folders under it fail.
    ASSERT_TRUE(writeFile(blocked, "a file where the folder would go"));
    XdgLoginItem withoutIcon(QStringLiteral("/usr/bin/forvale"), autostartFolder(), blocked, icon);
    ASSERT_TRUE(withoutIcon.registerItem());
    EXPECT_FALSE(readFile(withoutIcon.filePath()).contains("Icon="));
    EXPECT_EQ(withoutIcon.status(), Status::enabled);
    ASSERT_TRUE(withoutIcon.unregisterItem());
    QFile::remove(blocked);
}

TEST(XdgLoginItem, StatusReadsTheEntryBack)
{
    // Only Hidden=true, or the autostart-enabled key set to false, inside the Desktop Entry group
    // turns an entry off. Spaces around "=" are allowed, while commented lines and keys in other
    // groups do not count. An existing but empty file still reads as enabled.
    const struct {
        const char* name;
        QByteArray contents;
        Status status;
    } cases[] = {
        { "plain entry", "[Desktop Entry]\nType=Application\nExec=forvale\n", Status::enabled },
        { "hidden", "[Desktop Entry]\nType=Application\nHidden=true\n", Status::notRegistered },
        { "hidden with spaces", "[Desktop Entry]\nHidden = true\n", Status::notRegistered },
        { "not hidden", "[Desktop Entry]\nHidden=false\n", Status::enabled },
        { "switched off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", Status::notRegistered },
        { "switched on", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", Status::enabled },
        { "hidden in another group", "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n",
            Status::enabled },
        { "commented out", "[Desktop Entry]\n# Hidden=true\n", Status::enabled },
        { "empty file", "", Status::enabled },
    };
    // One item serves every case; each case overwrites the same file before status is read.
    XdgLoginItem item(QStringLiteral("/usr/bin/forvale"), autostartFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(item.filePath(), c.contents));
        EXPECT_EQ(item.status(), c.status);
    }
}

TEST(XdgLoginItem, RegisterTurnsAHiddenEntryBackOn)
{
    XdgLoginItem item(QStringLiteral("/usr/bin/forvale"), autostartFolder());
    ASSERT_TRUE(writeFile(item.filePath(), "[Desktop Entry]\nType=Application\nExec=old\nHidden=true\n"));
    ASSERT_EQ(item.status(), Status::notRegistered);

    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), Status::enabled);
    // The entry is written anew, not patched, so no Hidden key survives in it at all.
    EXPECT_FALSE(readFile(item.filePath()).contains("Hidden"));
}

TEST(XdgLoginItem, RegisterFailsWhenTheEntryCannotBeWritten)
{
    // The autostart folder's place is taken by a file.
    ASSERT_TRUE(writeFile(autostartFolder(), "not a folder"));
    XdgLoginItem item(QStringLiteral("/usr/bin/forvale"), autostartFolder());
    EXPECT_FALSE(item.registerItem());
    EXPECT_EQ(item.status(), Status::notRegistered);
    // The file standing in the folder's place is left as it was.
    EXPECT_EQ(readFile(autostartFolder()), QByteArray("not a folder"));
}

TEST(XdgLoginItem, FindsTheAutostartFolderAndTheProgram)
{
    // Guards are declared before any change, so both variables are restored however the test ends.
    EnvironmentVariable configHome("XDG_CONFIG_HOME");
    EnvironmentVariable image("APPIMAGE");

    EXPECT_EQ(XdgLoginItem::defaultAutostartFolder(), test::testConfigHome() + QStringLiteral("/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgLoginItem::defaultAutostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));
    // A relative XDG_CONFIG_HOME is ignored just as if it were unset, falling back to .config
    // under the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(XdgLoginItem::defaultAutostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));

    EnvironmentVariable dataHome("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/home/ann/data");
    EXPECT_EQ(XdgLoginItem::defaultIconThemeFolder(), QStringLiteral("/home/ann/data/icons/hicolor"));
    // The same rule holds for XDG_DATA_HOME, whose fallback is .local/share under the home folder.
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(XdgLoginItem::defaultIconThemeFolder(), QDir::homePath() + QStringLiteral("/.local/share/icons/hicolor"));

    // Without APPIMAGE the program is the running binary; with it, the path the variable holds.
    qunsetenv("APPIMAGE");
    EXPECT_EQ(XdgLoginItem::currentExecutable(), QCoreApplication::applicationFilePath());
    qputenv("APPIMAGE", "/home/ann/Downloads/Forvale.AppImage");
    EXPECT_EQ(XdgLoginItem::currentExecutable(), QStringLiteral("/home/ann/Downloads/Forvale.AppImage"));
}
