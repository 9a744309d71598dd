#pragma once

#include <QRect>
#include <QString>
#include <QUrl>

class QWidget;

namespace forvale {

// The ceremony page as the ceremony's host carries it among its resources, shown in a web view of its own.
namespace CeremonyWebPage {

// Where the page lives among the resources.
QUrl pageUrl();
// Whether the page is among the resources.
bool isAvailable();

// A view of the page for one screen: transparent wherever the page draws nothing, its configuration injected at
// document creation into the main frame only, its messages going to `port` (which the view takes over): an object
// with an invokable `postMessage(QJsonValue)`, called as the page posts. It loads the page and nothing else: every
// other navigation is refused and nothing outside the resources is fetched.
QWidget* createView(const QRect& frame, const QString& configScript, QObject* port);

} // namespace CeremonyWebPage
} // namespace forvale
