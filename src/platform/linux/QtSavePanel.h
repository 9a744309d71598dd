#pragma once

#include "platform/SavePanel.h"

#include <QDBusConnection>
#include <QString>

class QFileDialog;

namespace forvale {

// The save dialog, never blocking the application: the desktop's own file chooser through its portal on the session
// bus when the desktop offers one, else Qt's file dialog as a window of its own (not modal) that looks at names
// only, never into files, so no path the user types or browses to can stall the main thread.
class QtSavePanel final : public SavePanel {
public:
    explicit QtSavePanel(QDBusConnection bus = QDBusConnection::sessionBus());

    void begin(const Request& request, QObject* context, Completion done) override;

    // The folder the dialog opens in: the pictures (or documents) folder when it exists, else home (never the
    // working folder).
    static QString startFolder(Place place = Place::pictures);
    // The fallback dialog, set up but not shown; it deletes itself when closed.
    static QFileDialog* makeFallbackDialog(const Request& request);

private:
    void openFallback(const Request& request, QObject* context, Completion done);

    QDBusConnection m_bus;
};

} // namespace forvale
