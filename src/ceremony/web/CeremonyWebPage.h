#pragma once

#include <QRect>
#include <QString>
#include <QUrl>

class QWidget;

namespace forvale {

class CeremonyScriptBridge;

// The ceremony page as the application carries it among its resources, shown in a web view of its own. The web
// engine starts only when the first view is made, so a session start that never shows the page never pays for it.
namespace CeremonyWebPage {

// Where the page lives among the resources.
QUrl pageUrl();
// Whether the page is among the resources.
bool isAvailable();

// A view of the page for one screen: transparent wherever the page draws nothing, its configuration injected at
// document creation into the main frame only, its messages going to `bridge` (which the view takes over). It loads
// the page and nothing else: every other navigation is refused and nothing outside the resources is fetched.
QWidget* createView(const QRect& frame, const QString& configScript, CeremonyScriptBridge* bridge);

} // namespace CeremonyWebPage
} // namespace forvale
