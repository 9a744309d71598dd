/*
 * Types a name out one grapheme at a time on timers from a shared MotionClock, then plays a dot
 * burst around it. Showing the widget calls begin, which either finishes at once under Reduce
 * Motion, waits out the start delay, or starts the typing timer. Each tick reveals one more
 * grapheme; the tick after the last one stops typing, records when the burst started, and runs a
 * repaint timer until the burst ends. Hiding finishes everything at once. paintEvent only reads
 * this state: burst, gradient-filled text, then the cursor while typing lasts.
 */
#include "wrapped/PersonaRevealName.h"

#include "kit/DarkUI.h"
#include "kit/MotionClock.h"
#include "kit/Overhang.h"
#include "kit/Shapes.h"
#include "kit/WrappedFonts.h"
#include "tracking/Session.h"
#include "wrapped/DotBurst.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

// Gap between the typed text and the cursor block, counted both in textSize and in paintEvent's
// layout.
constexpr qreal cursorSpacing = 5;

// The cursor block scales with the font size: size 40 gives a block of 16.8 × 28.8.
QSizeF cursorSize(qreal size)
{
    return QSizeF(size * 0.42, size * 0.72);
}

} // namespace

PersonaRevealName::PersonaRevealName(QString name, QList<QColor> colors, qreal size, double startDelay,
    QList<QColor> nameGradient, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_colors(std::move(colors))
    , m_size(size)
    , m_startDelay(startDelay)
    , m_nameGradient(std::move(nameGradient))
    , m_clock(clock)
    , m_characterCount(graphemeCount(m_name))
    , m_burstFrames(clock.createTimer(this, [this] { update(); }))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_name);
    // The burst's frame reaches past the name without taking room of its own.
    const QSize text = textSize();
    // Half the width the burst frame needs beyond the text, e.g. text 200 wide gives (390 − 200) /
    // 2 = 95 on each side; text wider than 390 gives 0.
    const int dx = std::max(0, int(std::ceil((burstWidth - text.width()) / 2.0)));
    const int dy = std::max(0, int(std::ceil((burstHeight - text.height()) / 2.0)));
    setOverhang(this, QMargins(dx, dy, dx, dy));
}

QSize PersonaRevealName::textSize() const
{
    // Measured on the whole name with the cursor, so the layout size stays the same as characters
    // appear and after the cursor goes.
    const QFontMetricsF metrics(WrappedFonts::hero(m_size));
    const QSizeF cursor = cursorSize(m_size);
    const qreal width = metrics.horizontalAdvance(m_name) + cursorSpacing + cursor.width();
    return QSize(int(std::ceil(width)), int(std::ceil(std::max(metrics.height(), cursor.height()))));
}

QString PersonaRevealName::typedName() const
{
    return leadingGraphemes(m_name, m_shownCharacters);
}

QColor PersonaRevealName::cursorColor() const
{
    // The cursor takes the first burst colour, or the accent when no colours were given.
    return m_colors.isEmpty() ? DarkUI::accent() : m_colors.first();
}

QSize PersonaRevealName::sizeHint() const
{
    return textSize().grownBy(overhang(this));
}

void PersonaRevealName::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Cleared before begin so a delayed start scheduled now can still fire.
    m_torn = false;
    begin();
}

void PersonaRevealName::hideEvent(QHideEvent* event)
{
    m_torn = true;
    // A name left half-typed would stay frozen when the window comes back: it leaves finished instead.
    finishAtOnce();
    QWidget::hideEvent(event);
}

void PersonaRevealName::begin()
{
    // A view already finished, for instance by an earlier hide, stays finished when shown again,
    // and a running timer is never doubled.
    if (m_typingDone || m_typeTimer)
        return;
    if (m_clock.reduceMotion()) {
        finishAtOnce();
        return;
    }
    if (m_startDelay > 0) {
        m_clock.after(this, m_startDelay, [this] {
            // Rechecked because the view may have been hidden, or finished, during the delay.
            if (!m_torn && !m_typingDone && !m_typeTimer)
                startTyping();
        });
        return;
    }
    startTyping();
}

void PersonaRevealName::startTyping()
{
    m_typeTimer = m_clock.createTimer(this, [this] { tick(); });
    m_typeTimer->start(typingInterval, true);
}

void PersonaRevealName::tick()
{
    // A five-grapheme name shows its last grapheme on the fifth tick and ends typing on the sixth;
    // an empty name ends on the first.
    if (m_shownCharacters < m_characterCount) {
        ++m_shownCharacters;
        update();
        return;
    }
    stopTyping();
    m_typingDone = true;
    m_burstStart = m_clock.now();
    m_burstFrames->start(MotionClock::frameInterval, true);
    // The burst is drawn over burstDuration but its frames run until burstTime, after which
    // showsBurst turns false and the layer is no longer painted.
    m_clock.after(this, burstTime, [this] {
        m_burstDone = true;
        m_burstFrames->stop();
        update();
    });
    update();
}

void PersonaRevealName::stopTyping()
{
    if (!m_typeTimer)
        return;
    m_typeTimer->stop();
    // Deleted later rather than at once, since this runs from tick, inside the timer's own
    // callback.
    m_typeTimer->deleteLater();
    m_typeTimer = nullptr;
}

void PersonaRevealName::finishAtOnce()
{
    stopTyping();
    // The burst is marked done without a start time, so showsBurst stays false and no burst is
    // drawn.
    m_burstFrames->stop();
    m_shownCharacters = m_characterCount;
    m_typingDone = true;
    m_burstDone = true;
    update();
}

void PersonaRevealName::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(contentsRect());

    if (showsBurst()) {
        const QRectF frame(
            bounds.center().x() - burstWidth / 2.0, bounds.center().y() - burstHeight / 2.0, burstWidth, burstHeight);
        paintDotBurst(painter, frame, m_clock.now() - *m_burstStart, burstDuration, m_colors);
    }

    // The typed text and the cursor, centred together; the text shrinks to 70 % before it is cut.
    const QSizeF cursor = cursorSize(m_size);
    // The cursor's room counts only while typing, so the finished name re-centres on its own
    // width.
    const qreal cursorRoom = showsCursor() ? cursorSpacing + cursor.width() : 0;
    const qreal room = std::max(qreal(0), bounds.width() - cursorRoom);
    QFont font = WrappedFonts::hero(m_size);
    QString text = typedName();
    qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Example: room 200 and text 250 give scale 0.8 and the text fits; text 400 gives 0.5, raised
    // to 0.7, and the rest is elided. The width check keeps the division off zero.
    if (textWidth > room && textWidth > 0) {
        const qreal scale = std::max(minimumScale, room / textWidth);
        font.setPointSizeF(font.pointSizeF() * scale);
        const QFontMetricsF scaled(font);
        text = scaled.elidedText(text, Qt::ElideRight, room);
        textWidth = scaled.horizontalAdvance(text);
    }
    const QFontMetricsF metrics(font);
    const qreal left = bounds.center().x() - (textWidth + cursorRoom) / 2;
    // Puts the middle of the ascent–descent band on the vertical centre.
    const qreal baseline = bounds.center().y() + (metrics.ascent() - metrics.descent()) / 2;

    QPainterPath path;
    path.addText(QPointF(left, baseline), font, text);
    if (m_nameGradient.size() >= 2) {
        // The gradient spans the drawn text, at least 1 wide; three colours sit at 0, 0.5 and 1.
        QLinearGradient fill(QPointF(left, 0), QPointF(left + std::max(textWidth, qreal(1)), 0));
        for (qsizetype i = 0; i < m_nameGradient.size(); ++i)
            fill.setColorAt(qreal(i) / qreal(m_nameGradient.size() - 1), m_nameGradient[i]);
        painter.fillPath(path, fill);
    } else {
        painter.fillPath(path, QColor(Qt::white));
    }

    if (showsCursor()) {
        // The cursor follows the text after the gap, centred vertically on the bounds.
        const QRectF block(left + textWidth + cursorSpacing, bounds.center().y() - cursor.height() / 2, cursor.width(),
            cursor.height());
        painter.fillPath(continuousRoundedRect(block, 1.5), cursorColor());
    }
}

} // namespace forvale
