#pragma once

#include "platform/SavePanel.h"

#include <QDBusConnection>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QFileDialog;

namespace forvale {

// The save dialog, never blocking the application: the desktop's own file chooser through its portal on the session
// bus when the desktop offers one, else Qt's file dialog as a window of its own (not modal) that looks at names
// only, never into files, so no path the user types or browses to can stall the main thread. Qt's dialog takes the
// given palette and font (the application's dark palette and its own font), as the windows that open it have them;
// the desktop's chooser is drawn by the desktop, in its own colours.
class QtSavePanel final : public SavePanel {
public:
    explicit QtSavePanel(QDBusConnection bus = QDBusConnection::sessionBus(),
        std::optional<QPalette> palette = std::nullopt, std::optional<QFont> font = std::nullopt);

    void begin(const Request& request, QObject* context, Completion done) override;

    // The folder the dialog opens in: the pictures (or documents) folder when it exists, else home (never the
    // working folder).
    static QString startFolder(Place place = Place::pictures);
    // The fallback dialog, set up but not shown, in the palette and font when given; it deletes itself when closed.
    static QFileDialog* makeFallbackDialog(const Request& request,
        const std::optional<QPalette>& palette = std::nullopt, const std::optional<QFont>& font = std::nullopt);

private:
    void openFallback(const Request& request, QObject* context, Completion done);

    QDBusConnection m_bus;
    std::optional<QPalette> m_palette;
    std::optional<QFont> m_font;
};

} // namespace forvale
