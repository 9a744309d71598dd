#include "shell/OstrandApp.h"

#include <QApplication>

namespace forvale {

int OstrandMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Forvale"));
    QApplication::setOrganizationDomain(QStringLiteral("forvale.org"));
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}

} // namespace forvale
