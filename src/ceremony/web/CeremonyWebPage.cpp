/*
 * Builds one web view per screen showing the ceremony page bundled in the resources, and turns
 * what that page posts into calls on a port object. Every view shares one off-the-record profile,
 * whose request interceptor blocks anything that is not `qrc` or `data`. Each page is a PageOnly,
 * which refuses every navigation but the page itself and picks the bridge script's console lines
 * out as messages. The configuration and bridge scripts go in at document creation. isAvailable
 * registers the resources, so it runs before the page file is looked for.
 */
#include "ceremony/web/CeremonyWebPage.h"

#include "ceremony/web/Logging.h"
#include "kit/CeremonyFonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

// Kept outside the namespace, since Q_INIT_RESOURCE cannot be used inside one.
static void initCeremonyPageResources()
{
    Q_INIT_RESOURCE(ceremony_page);
}

namespace forvale::CeremonyWebPage {
namespace {

const QString pagePath = QStringLiteral(":/ceremony/ceremony.html");

// The page and what it loads come from the resources; nothing is ever fetched from elsewhere.
class ResourcesOnly final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        // Anything else is blocked, so a stylesheet asking for an `https:` font gets nothing and
        // the page's fallback is used.
        info.block(scheme != QStringLiteral("qrc") && scheme != QStringLiteral("data"));
    }
};

// What the bridge script says on the page's console: one message the page posted, as JSON after this prefix.
const QString messagePrefix = QStringLiteral("forvale-ceremony:");
const QString bridgeScriptName = QStringLiteral("forvale-ceremony-bridge");

class PageOnly final : public QWebEnginePage {
public:
    PageOnly(QWebEngineProfile* profile, QObject* port, QObject* parent)
        : QWebEnginePage(profile, parent)
        , m_port(port)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Only the top frame may go anywhere, and only to the page:
        // `qrc:/ceremony/ceremony.html#a?b=1` is accepted once its query and fragment are cut,
        // while any sub-frame navigation is refused.
        return isMainFrame && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == pageUrl();
    }
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) override
    {
        // Only the bridge's own lines are messages; the page's scripts write elsewhere.
        if (level == InfoMessageLevel && source == QStringLiteral("userscript:") + bridgeScriptName
            && message.startsWith(messagePrefix)) {
            QJsonParseError error {};
            // Wrapping the payload in brackets lets any JSON value parse, since QJsonDocument only
            // takes an object or an array: `"done"` becomes `["done"]`, and a payload such as
            // `1,2` gives two elements and is dropped.
            const QJsonDocument document = QJsonDocument::fromJson(
                (QLatin1Char('[') + message.mid(messagePrefix.size()) + QLatin1Char(']')).toUtf8(), &error);
            // The port is held by QPointer, so a message arriving after the port is deleted is
            // dropped; otherwise postMessage runs at once, inside this call.
            if (error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1 && m_port)
                QMetaObject::invokeMethod(
                    m_port, "postMessage", Qt::DirectConnection, Q_ARG(QJsonValue, document.array().first()));
            // A bridge line that fails to parse is dropped here without a warning.
            return;
        }
        // The page is ours: its errors are ours to see.
        if (level == ErrorMessageLevel)
            qCWarning(
                lcCeremonyWeb, "ceremony page: %s (%s:%d)", qUtf8Printable(message), qUtf8Printable(source), line);
    }

private:
    QPointer<QObject> m_port;
};

// On failure the warning is logged and an empty string is returned, so the script built from it
// has no source.
QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCeremonyWeb, "Could not read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// One profile for every page: off the record (nothing written to disk), no plug-ins, no pop-ups, no remote access.
QWebEngineProfile* profile()
{
    // Created on the first call only, parented to the application object, so it lasts as long as
    // that object and needs it to exist already.
    static QWebEngineProfile* shared = [] {
        auto* created = new QWebEngineProfile(QCoreApplication::instance());
        created->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        created->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // The interceptor is parented to the profile and goes with it.
        created->setUrlRequestInterceptor(new ResourcesOnly(created));
        QWebEngineSettings* settings = created->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        return created;
    }();
    return shared;
}

QWebEngineScript documentStartScript(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // It runs as the document is created, before the page's own scripts. Being in the main world,
    // it sets globals the page can read, and it runs in the top frame only.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

QUrl pageUrl()
{
    return QUrl(QStringLiteral("qrc:/ceremony/ceremony.html"));
}

bool isAvailable()
{
    // The resources are registered before `pagePath` is checked, so that the check sees them.
    initCeremonyPageResources();
    // The page's stylesheet loads the title font from the resources; without it the page's own fallback stands in.
    [[maybe_unused]] static const bool hasTitleFont = [] {
        const bool has = CeremonyFonts::hasBundledTitleFont();
        if (!has)
            qCWarning(lcCeremonyWeb, "The title font is not built in; the ceremony page draws its title in another");
        return has;
    }();
    return QFile::exists(pagePath);
}

QWidget* createView(const QRect& frame, const QString& configScript, QObject* port)
{
    // When the page is missing, null is returned before `port` is reparented, so the port stays
    // with the caller.
    if (!isAvailable())
        return nullptr;
    auto* view = new QWebEngineView;
    // Parenting the port to the view deletes it with the view. The page's QPointer then drops any
    // later message.
    port->setParent(view);
    auto* page = new PageOnly(profile(), port, view);
    page->setBackgroundColor(Qt::transparent);
    // The configuration script is inserted before the bridge script.
    page->scripts().insert(documentStartScript(QStringLiteral("forvale-ceremony-config"), configScript));
    // The page posts through `window.webkit.messageHandlers.ceremony`; the bridge carries that over the console.
    page->scripts().insert(documentStartScript(bridgeScriptName, resourceText(QStringLiteral(":/ceremony/bridge.js"))));
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setAttribute(Qt::WA_TranslucentBackground);
    // Only the frame's size is used here; its position is not applied to the view.
    view->resize(frame.size());
    view->load(pageUrl());
    return view;
}

} // namespace forvale::CeremonyWebPage
