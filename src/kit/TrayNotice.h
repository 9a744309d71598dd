#pragma once

#include "kit/TopRightCard.h"
#include "kit/TopRightCardSlot.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QTimer;

namespace forvale {

// A passing notice of the tray's, where the desktop has no notification service to show it (Qt's own balloon is
// light, and stood over the stop card's header by the tray for ten seconds): a card in the dark look of the top-right
// cards, at the bottom right of the screen's available area, clear of those cards. The panel opens there above a tray
// at the bottom, so while the panel is up (the corner's obstacle) the notice stands just left of it, as the cards do,
// and it never covers the tray's icon. It takes neither the focus nor the keyboard, closes at a click and by itself
// after `shownFor`, and a new notice takes the place of the one up.
class TrayNotice final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds shownFor { 10'000 };
    static constexpr int cardWidth = 340;
    static constexpr int innerMargin = 14;
    // From the right and bottom edges of the available area, as the cards keep from the right and top.
    static constexpr int edgeInset = 12;

    // Shows a notice on the main screen (or in `area`, screen coordinates), in place of the one up, clear of the
    // panel and the tray icon that `corner` knows of (the process-wide corner when none is given), following the panel
    // while it is up. None without a screen.
    static TrayNotice* present(const QString& title, const QString& message, CardSurface surface,
        std::optional<QRect> area = std::nullopt, TopRightCardSlot* corner = nullptr);
    // The notice up, if any.
    static TrayNotice* current();

    TrayNotice(const QString& title, const QString& message, CardSurface surface, QWidget* parent = nullptr);
    ~TrayNotice() override;

    QString title() const;
    QString message() const;
    CardSurface surface() const { return m_surface; }
    // The window's place for its size at the bottom right of `area`: above `trayIcon` where the icon lies there (a
    // tray at the bottom that reserves no room for itself), and just left of `panel` where that covers the place, at
    // the same height, unless that would cut the notice off at the area's left edge.
    static QPoint originIn(
        const QRect& area, const QSize& size, std::optional<QRect> panel = std::nullopt, const QRect& trayIcon = {});
    // The automatic close, running from the moment the notice shows.
    QTimer* closeTimer() const { return m_closeTimer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();

    CardSurface m_surface;
    QRect m_area;
    QPointer<TopRightCardSlot> m_corner;
    QLabel* m_title;
    QLabel* m_message;
    QTimer* m_closeTimer;
};

} // namespace forvale
