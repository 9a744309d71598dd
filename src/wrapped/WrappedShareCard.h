#pragma once

#include "kit/SurfaceCache.h"
#include "recap/WrappedStats.h"
#include "wrapped/PosterRhythm.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <optional>
#include <utility>

class QPainter;

namespace forvale {

// The shareable poster of one recap: a 350 × 480 card with the period's heading, the persona's name or the hours,
// the closing sentence, the days, up to three skills with bars, three stat boxes and the tag line. One painter
// draws it for the summary page and for the exported 700 × 960 image.
class WrappedShareCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal posterWidth = 350;
    static constexpr qreal posterHeight = 480;
    static constexpr qreal columnWidth = 302;

    struct Content {
        WrappedStats stats;
        DurationStyle style = DurationStyle::natural;
        LocaleCalendar calendar;
        QDate today;
        QIcon icon; // the application's own; nothing drawn when it has none
    };

    // The headings' and washes' colours: the persona's, else the top skill's and violet, else violet twice.
    static std::pair<QColor, QColor> posterColors(const WrappedStats& stats);
    // The day picture's accent: the top skill's colour, else violet; a persona does not change it.
    static QColor rhythmAccent(const WrappedStats& stats);
    // The dots' colours: the first five skills', else violet.
    static QList<QColor> dotColors(const WrappedStats& stats);
    // "YOUR WEEK, IN FULL".
    static QString heading(WrappedPeriod period);
    // The closing sentence as the poster draws it, with equal digits: wrapped across the column, less its padding, in
    // at most two lines, the second ending in "…" when more was left (a long skill name).
    static QStringList closingLines(const QString& closing);
    // The stat boxes: value and label.
    static QList<std::pair<QString, QString>> statColumns(const WrappedStats& stats, DurationStyle style);
    // A breakdown bar's width against the first row's hours, never under 16.
    static qreal barWidth(double hours, double firstHours);
    // A figure of the stat boxes as drawn: shrunk to fit its box, down to 70 % of its size, and cut only below that.
    struct FittedValue {
        QFont font;
        QString text;
    };
    static FittedValue statValue(const QString& value);
    static constexpr qreal statBoxWidth = (columnWidth - 2 * 7) / 3;
    // The whole box but its border: the value's column stretches across it.
    static constexpr qreal statValueWidth = statBoxWidth - 2;

    static void paint(QPainter& painter, const Content& content);
    // The poster at twice its size as PNG bytes; none when it cannot be drawn or encoded.
    static std::optional<QByteArray> renderPNG(const Content& content);
    static QImage render(const Content& content);
    // Writes the bytes to `path` in one piece: an existing file there is replaced only once the whole image is
    // written. False when it cannot be.
    static bool savePNG(const QString& path, const QByteArray& png);

    explicit WrappedShareCard(Content content, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(int(posterWidth), int(posterHeight)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content m_content;
    // Drawn once: the dots drifting behind the page repaint small parts of the poster many times a second.
    SurfaceCache m_surface;
};

} // namespace forvale
