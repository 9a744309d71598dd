// The yardstick for a launch: the least a Qt tray application does, an application object and a tray icon with an
// icon and a menu, and nothing else. Its processor time over its first seconds is what Forvale's launch is set
// against (see the launch rows of docs/performance.md).
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(0x3c, 0x8c, 0xe7));
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &application, &QCoreApplication::quit);
    QSystemTrayIcon icon { QIcon(pixmap) };
    icon.setContextMenu(&menu);
    icon.show();
    return QApplication::exec();
}
