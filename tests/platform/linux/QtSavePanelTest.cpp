/*
 * Tests the Linux save panel: the folder it starts in, the built-in QFileDialog it falls back to,
 * and its round trip through the desktop's file chooser over D-Bus. SavePanelBus runs a private
 * dbus-daemon, so only FakeFileChooser, registered on that bus, can answer. FakeFileChooser
 * records what SaveFile was given and returns a request path. Its respond() later sends Response
 * on that path, and the panel turns that signal into its callback's answer. Tests find open
 * dialogs with openDialog and turn the event loop with test::waitUntil until the callback fills a
 * nested optional: the outer one empty means no answer yet, the inner one empty means no file
 * chosen.
 */
#include "platform/linux/QtSavePanel.h"

#include "support/TestEnvironment.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

using namespace forvale;

namespace {

// The request every test uses: suggested name, filter description and default suffix. Its place is
// left unset here, and the chooser test expects the Pictures folder for it.
const SavePanel::Request posterRequest { QStringLiteral("wrapped-today.png"), QStringLiteral("PNG image"),
    QStringLiteral("png") };

// Skips hidden dialogs, such as one just rejected, so a null result means no dialog is showing.
QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A session bus of the test's own, so no desktop service of the machine answers.
class SavePanelBus {
public:
    SavePanelBus()
    {
        // Runs the daemon in the foreground; its first printed line is its address. If it fails to
        // start or prints nothing within 5000 ms, m_address stays empty and isUp reports false.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        if (m_daemon.waitForStarted() && test::waitUntil([this] { return m_daemon.canReadLine(); }, 5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~SavePanelBus()
    {
        // Every named connection is dropped before the daemon is killed, so none is left on a bus
        // that is gone.
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool isUp() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString& name)
    {
        // Recorded for the destructor. connectToBus with a name already in use returns that
        // existing connection rather than a new one.
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace

// A stand-in for the desktop's file chooser: keeps what it was asked and answers when the test says.
class FakeFileChooser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    explicit FakeFileChooser(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    // Sends Response on the path the last SaveFile returned, with "uris" in the result map. It
    // must follow a SaveFile call, or handle is empty. The cases below use code 0 for saved, 1 for
    // cancelled and 2 for ended otherwise.
    void respond(uint code, const QStringList& uris)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << QVariantMap { { QStringLiteral("uris"), uris } };
        m_bus.send(signal);
    }

    QVariantMap options;
    QString handle;
    // Tests compare this against a value taken beforehand, because one chooser serves several
    // requests.
    int calls = 0;

public slots:
    // Qt fills the message parameter with the incoming call and leaves it out of the exported
    // signature.
    QDBusObjectPath SaveFile(const QString&, const QString&, const QVariantMap& given, const QDBusMessage& message)
    {
        ++calls;
        options = given;
        // Builds the path from the caller's unique name without its colon and with dots turned to
        // underscores. For example, sender ":1.5" with token "t1" gives ".../request/1_5/t1".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/')
            + given.value(QStringLiteral("handle_token")).toString();
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
};

TEST(QtSavePanel, OpensInTheFolderForItsKindOfFileElseHomeNeverTheWorkingFolder)
{
    QTemporaryDir working;
    const QString before = QDir::currentPath();
    QDir::setCurrent(working.path());
    struct Case {
        SavePanel::Place place;
        const char* folderName;
    };
    for (const Case& kind :
        { Case { SavePanel::Place::pictures, "Pictures" }, Case { SavePanel::Place::documents, "Documents" } }) {
        const QString folder = QDir(test::testHome()).filePath(QString::fromLatin1(kind.folderName));
        // Removed first so the "missing" round truly lacks the folder, even though the chooser
        // test creates Pictures.
        QDir(folder).removeRecursively();
        SavePanel::Request request = posterRequest;
        request.place = kind.place;
        for (const bool hasFolder : { false, true }) {
            SCOPED_TRACE(std::string(kind.folderName) + (hasFolder ? " there" : " missing"));
            if (hasFolder)
                QDir().mkpath(folder);
            // Canonical paths on both sides, so symlinks in the test home don't make equal folders
            // differ.
            const QString expected = QFileInfo(hasFolder ? folder : QDir::homePath()).canonicalFilePath();
            EXPECT_EQ(QFileInfo(QtSavePanel::startFolder(kind.place)).canonicalFilePath(), expected);
            QFileDialog* dialog = QtSavePanel::makeFallbackDialog(request);
            EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), expected);
            EXPECT_NE(dialog->directory().absolutePath(), working.path());
            delete dialog;
        }
    }
    QDir::setCurrent(before);
}

// A file's type comes from its name: the dialog never opens a file it lists or that the user types, so a file that
// never answers a read (/proc/kmsg) cannot stall it.
TEST(QtSavePanel, TheFallbackDialogLooksAtNamesOnly)
{
    QTemporaryDir folder;
    // The file has no suffix but has content written into it, so a type read from its bytes would
    // differ from one read from its name.
    const QString unnamedImage = folder.filePath(QStringLiteral("poster"));
    QFile file(unnamedImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    file.close();

    QFileDialog* dialog = QtSavePanel::makeFallbackDialog(posterRequest);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseCustomDirectoryIcons));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontResolveSymlinks));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
    // Only the last path segment is compared, because the folder part depends on the start folder.
    EXPECT_EQ(dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1), QStringLiteral("wrapped-today.png"));

    const QAbstractFileIconProvider* icons = dialog->iconProvider();
    ASSERT_NE(icons, nullptr);
    // The standard provider would read the bytes and call this a PNG image.
    EXPECT_EQ(icons->type(QFileInfo(unnamedImage)), QStringLiteral("File"));
    EXPECT_EQ(icons->type(QFileInfo(folder.filePath(QStringLiteral("named.png")))), QStringLiteral("PNG image"));
    EXPECT_EQ(icons->type(QFileInfo(folder.path())), QStringLiteral("Folder"));
    delete dialog;
}

TEST(QtSavePanel, TheBuiltInDialogLeavesNoSettingsFileOfQtsBehind)
{
    const QDir config(test::testConfigHome());
    const QStringList qtFiles { QStringLiteral("QtProject.conf*") };
    // Hidden files are included. Clearing them first means any file found afterwards was written
    // by this test.
    for (const QString& name : config.entryList(qtFiles, QDir::Files | QDir::Hidden))
        QFile::remove(config.filePath(name));
    const QtSavePanel panel(QDBusConnection(QStringLiteral("no bus")));

    // What Qt's dialog remembers when it goes: the folders it was shown, its view, its side bar.
    QTemporaryDir folder;
    QFileDialog* dialog = QtSavePanel::makeFallbackDialog(posterRequest);
    dialog->setDirectory(folder.path());
    dialog->selectFile(folder.filePath(QStringLiteral("wrapped-today.png")));
    // Qt's dialog writes its remembered state as it is destroyed, so the check comes only after
    // delete.
    delete dialog;
    EXPECT_TRUE(config.entryList(qtFiles, QDir::Files | QDir::Hidden).isEmpty());
}

// Qt's dialog is drawn in the palette and font the application gives the panel (its dark one), not in Qt's light
// default: most of it is dark, its texts light.
TEST(QtSavePanel, TheBuiltInDialogTakesTheGivenPaletteAndFont)
{
    QPalette dark;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (const QPalette::ColorRole role : { QPalette::Window, QPalette::Base, QPalette::Button })
            dark.setColor(group, role, QColor(0x1C, 0x1C, 0x1E));
        dark.setColor(group, QPalette::AlternateBase, QColor(0x24, 0x24, 0x26));
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            dark.setColor(group, role, QColor(Qt::white));
    }
    QFont font(QApplication::font());
    font.setPointSizeF(9.75);
    // Samples every second pixel in each direction and returns the share with gray below 80. The
    // rounded-up halves match the loop's count: width 640 gives 320 columns, and an odd 5 gives 3
    // (0, 2, 4).
    const auto darkShare = [](QWidget& dialog) {
        const QImage drawn = dialog.grab().toImage();
        qsizetype darkPixels = 0;
        for (int y = 0; y < drawn.height(); y += 2) {
            for (int x = 0; x < drawn.width(); x += 2)
                darkPixels += qGray(drawn.pixel(x, y)) < 80 ? 1 : 0;
        }
        return double(darkPixels) / ((drawn.height() + 1) / 2 * ((drawn.width() + 1) / 2));
    };

    // As the panel opens it where no chooser answers on the bus.
    QtSavePanel panel(QDBusConnection(QStringLiteral("no bus")), dark, font);
    QObject context;
    std::optional<std::optional<QString>> answer;
    // The bus named here is not connected, so the panel ends up opening its own dialog; the test
    // waits up to 5000 ms for it.
    panel.begin(posterRequest, &context, [&](std::optional<QString> path) { answer = path; });
    ASSERT_TRUE(test::waitUntil([] { return openDialog() != nullptr; }, 5000));
    QFileDialog* dialog = openDialog();
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(0x1C, 0x1C, 0x1E));
    EXPECT_EQ(dialog->font().pointSizeF(), 9.75);
    // Both dialogs are grabbed at one size, so the two shares are comparable.
    dialog->resize(640, 420);
    EXPECT_GT(darkShare(*dialog), 0.8);
    dialog->reject();
    // Waiting for the callback makes sure it ran before panel, context and answer go out of scope.
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));

    // Without a palette, Qt's own light one: what the dark one mends.
    QFileDialog* plain = QtSavePanel::makeFallbackDialog(posterRequest);
    plain->resize(640, 420);
    // Qt's default dialog stays under half dark, showing that the 0.8 threshold tells the two
    // apart.
    EXPECT_LT(darkShare(*plain), 0.5);
    delete plain;
}

TEST(QtSavePanel, WithoutAFileChooserOnTheBusTheBuiltInDialogOpens)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    SavePanelBus bus;
    ASSERT_TRUE(bus.isUp());
    // The bus runs, but nothing owns the chooser's name, so the panel's request fails and it falls
    // back.
    QtSavePanel panel(bus.connect(QStringLiteral("saveClient")));
    QObject context;
    std::optional<std::optional<QString>> answer;
    panel.begin(posterRequest, &context, [&](std::optional<QString> path) { answer = path; });
    // Nothing opens or answers while the bus is asked.
    EXPECT_EQ(openDialog(), nullptr);
    ASSERT_TRUE(test::waitUntil([] { return openDialog() != nullptr; }, 5000));
    QFileDialog* dialog = openDialog();
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    // A rejected dialog gives an empty inner optional: no path.
    EXPECT_EQ(*answer, std::nullopt);
}

TEST(QtSavePanel, TheDesktopsFileChooserIsAskedAndItsAnswerComesBack)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    SavePanelBus bus;
    ASSERT_TRUE(bus.isUp());
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    FakeFileChooser chooser(desktop);
    // ExportAllSlots exposes SaveFile. The chooser sits on a connection of its own, so the panel's
    // call crosses the bus.
    ASSERT_TRUE(desktop.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &chooser, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QtSavePanel panel(bus.connect(QStringLiteral("saveClient")));
    // Created so the Pictures folder exists and is sent as the start folder.
    QDir().mkpath(QDir(test::testHome()).filePath(QStringLiteral("Pictures")));

    struct Case {
        const char* name;
        uint code;
        QStringList uris;
        std::optional<QString> expected;
    };
    // A file URI is percent-decoded into a local path. Codes 1 and 2 give no path, and so does
    // code 0 with a URI that is not a file.
    const std::vector<Case> cases {
        { "saved", 0, { QStringLiteral("file:///tmp/out/wrapped%20today.png") },
            QStringLiteral("/tmp/out/wrapped today.png") },
        { "cancelled", 1, {}, std::nullopt },
        { "ended otherwise", 2, {}, std::nullopt },
        { "not a file", 0, { QStringLiteral("https://example.org/x.png") }, std::nullopt },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        QObject context;
        std::optional<std::optional<QString>> answer;
        const int callsBefore = chooser.calls;
        panel.begin(posterRequest, &context, [&](std::optional<QString> path) { answer = path; });
        ASSERT_TRUE(test::waitUntil([&] { return chooser.calls > callsBefore; }, 5000));
        EXPECT_EQ(
            chooser.options.value(QStringLiteral("current_name")).toString(), QStringLiteral("wrapped-today.png"));
        // The portal takes the folder as bytes ending in a NUL, hence the appended zero.
        EXPECT_EQ(chooser.options.value(QStringLiteral("current_folder")).toByteArray(),
            QFile::encodeName(QDir(test::testHome()).filePath(QStringLiteral("Pictures"))).append('\0'));
        EXPECT_FALSE(chooser.options.value(QStringLiteral("modal")).toBool());
        // The panel answers only when Response arrives, not when SaveFile returns.
        EXPECT_FALSE(answer.has_value());
        chooser.respond(entry.code, entry.uris);
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 5000));
        EXPECT_EQ(*answer, entry.expected);
        // Whatever the chooser's code, no fallback dialog opens once the chooser has answered.
        EXPECT_EQ(openDialog(), nullptr);
    }
}

#include "QtSavePanelTest.moc"
