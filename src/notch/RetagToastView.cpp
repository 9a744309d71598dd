/*
 * Draws and animates the retag toast: a capsule holding a coloured dot, the skill name, a middle
 * dot, the saved duration and a checkmark. retagToastSize and paintRetagToast share rowWidths and
 * rowHeight, so the fixed window size and the painted row agree. RetagToastView is a frameless,
 * focusless, click-through top window; fade and glide record a start time on the MotionClock and
 * one frame timer steps both until each ends. Without translucency the window is masked to the
 * capsule and painted without a shadow.
 */
#include "notch/RetagToastView.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/MotionClock.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

QFont nameFont()
{
    return DarkUI::font(RetagToastLook::textSize, QFont::DemiBold);
}

QFont detailFont()
{
    return DarkUI::font(RetagToastLook::textSize);
}

const QString& middleDot()
{
    static const QString dot = QStringLiteral("·");
    return dot;
}

QString savedText(const RetagToastContent& content)
{
    return content.timeText + QStringLiteral(" saved");
}

qreal checkmarkWidth()
{
    return Symbols::box(QPointF(), RetagToastLook::checkmarkSize).width();
}

// The row's items, left to right, with their widths.
struct RowWidths {
    qreal name = 0;
    qreal dot = 0;
    qreal saved = 0;
    qreal checkmark = 0;
    qreal total() const
    {
        using namespace RetagToastLook;
        // Five items with four gaps between them; the dot's width is its size.
        return dotSize + itemSpacing + name + itemSpacing + dot + itemSpacing + saved + itemSpacing + checkmark;
    }
};

RowWidths rowWidths(const RetagToastContent& content)
{
    return { QFontMetricsF(nameFont()).horizontalAdvance(content.name),
        QFontMetricsF(detailFont()).horizontalAdvance(middleDot()),
        QFontMetricsF(detailFont()).horizontalAdvance(savedText(content)), checkmarkWidth() };
}

qreal rowHeight()
{
    // The tallest item sets the row height, so every item can be centred vertically in it.
    return std::max({ QFontMetricsF(nameFont()).height(), QFontMetricsF(detailFont()).height(), RetagToastLook::dotSize,
        checkmarkWidth() });
}

QRectF capsuleRect(const QRectF& bounds)
{
    using namespace RetagToastLook;
    return bounds.adjusted(outerMargin, outerMargin, -outerMargin, -outerMargin);
}

// The shadow reaches further down than the margin leaves room for: it fades out across the bottom margin instead of
// ending in a hard line at the window's edge.
void paintClippedShadow(QPainter& painter, const QRectF& bounds, const QPainterPath& shape)
{
    // The layer is sized in device pixels at the painter's ratio so the shadow stays sharp on
    // dense screens; no device means ratio 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Empty bounds give a null image, and then no shadow is drawn.
    if (layer.isNull())
        return;
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter shadow(&layer);
    shadow.setRenderHint(QPainter::Antialiasing);
    shadow.translate(-bounds.topLeft());
    paintShadow(shadow, shape, DarkUI::black(0.45), 22, QPointF(0, 8));
    const QRectF margin(
        bounds.left(), bounds.bottom() - RetagToastLook::outerMargin, bounds.width(), RetagToastLook::outerMargin);
    QLinearGradient fade(margin.topLeft(), margin.bottomLeft());
    fade.setColorAt(0, DarkUI::black(1));
    fade.setColorAt(1, DarkUI::clear());
    // DestinationIn scales the shadow already in the layer by the gradient's alpha: unchanged at
    // the margin's top, gone at the window's bottom edge; above the margin nothing is touched.
    shadow.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    shadow.fillRect(margin, fade);
    shadow.end();
    painter.drawImage(bounds.topLeft(), layer);
}

} // namespace

QColor RetagToastLook::capsuleFill()
{
    return QColor::fromRgbF(0.05f, 0.05f, 0.08f, 0.95f);
}

QColor RetagToastLook::checkmarkColor()
{
    return QColor::fromRgbF(0.23f, 0.86f, 0.47f, 1);
}

QSizeF retagToastSize(const RetagToastContent& content)
{
    using namespace RetagToastLook;
    // Margins and padding on both sides around the row, rounded up so the integer window size
    // never cuts the row short.
    const qreal width = 2 * outerMargin + 2 * paddingX + rowWidths(content).total();
    const qreal height = 2 * outerMargin + 2 * paddingY + rowHeight();
    return { std::ceil(width), std::ceil(height) };
}

void paintRetagToast(QPainter& painter, const QRectF& bounds, const RetagToastContent& content, bool translucent)
{
    using namespace RetagToastLook;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF pill = capsuleRect(bounds);
    const QPainterPath shape = capsule(pill);
    if (translucent)
        paintClippedShadow(painter, bounds, shape);
    QColor fill = capsuleFill();
    // Without a compositing manager nothing behind would show through, so the fill is made opaque.
    if (!translucent)
        fill.setAlphaF(1);
    painter.fillPath(shape, fill);
    strokePath(painter, innerStrokeCapsule(pill, 1), DarkUI::white(0.12), 1);

    const RowWidths widths = rowWidths(content);
    const qreal top = pill.top() + paddingY;
    const qreal height = rowHeight();
    qreal x = pill.left() + paddingX;

    QPainterPath dot;
    dot.addEllipse(QRectF(x, top + (height - dotSize) / 2, dotSize, dotSize));
    paintShadow(painter, dot, withOpacity(content.color, 0.7), 4);
    painter.fillPath(dot, content.color);
    x += dotSize + itemSpacing;

    const auto text = [&](const QString& string, const QFont& font, const QColor& color, qreal width) {
        painter.setFont(font);
        painter.setPen(color);
        // One point of slack over the measured advance, so the text laid out in its box is not cut
        // at its own width.
        painter.drawText(
            QRectF(x, top, width + 1, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, string);
        x += width + itemSpacing;
    };
    text(content.name, nameFont(), DarkUI::white(1), widths.name);
    text(middleDot(), detailFont(), DarkUI::white(0.35), widths.dot);
    text(savedText(content), detailFont(), DarkUI::white(0.62), widths.saved);

    // The checkmark is painted about its centre, half its box width right of x.
    Symbols::paint(painter, QStringLiteral("checkmark"), QPointF(x + widths.checkmark / 2, top + height / 2),
        checkmarkSize, checkmarkColor(), QFont::Bold);
    painter.restore();
}

RetagToastView::RetagToastView(RetagToastContent content, MotionClock& clock, bool translucent, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_clock(clock)
    , m_translucent(translucent)
{
    setObjectName(QStringLiteral("retagToast"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    setFixedSize(retagToastSize(m_content).toSize());
    // Reads the same text the row paints, for assistive tools.
    setAccessibleName(m_content.name + QStringLiteral(" ") + middleDot() + QStringLiteral(" ") + savedText(m_content));
    m_frameTimer = m_clock.createTimer(this, [this] { step(); });
}

void RetagToastView::setOpacity(qreal opacity)
{
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    // The offscreen platform has no window opacity and says so at every frame.
    static const bool hasWindowOpacity = QGuiApplication::platformName() != QStringLiteral("offscreen");
    if (hasWindowOpacity)
        setWindowOpacity(m_opacity);
}

void RetagToastView::fade(qreal to, double duration, std::function<void()> completion)
{
    // Zero duration or reduced motion jumps straight to the end and calls the completion before
    // returning.
    if (duration <= 0 || m_clock.reduceMotion()) {
        m_fade.reset();
        setOpacity(to);
        if (completion)
            completion();
        return;
    }
    // Starts from the current opacity, so a fade begun during another fade carries on without a
    // jump.
    m_fade = Fade { m_opacity, to, m_clock.now(), duration, std::move(completion) };
    runFrames();
}

void RetagToastView::glide(const QPoint& to, double duration)
{
    if (duration <= 0 || m_clock.reduceMotion()) {
        m_glide.reset();
        move(to);
        return;
    }
    // Starts from the current position, so a glide redirected midway continues from where the
    // window is.
    m_glide = Glide { pos(), to, m_clock.now(), duration };
    runFrames();
}

void RetagToastView::stopMotion()
{
    m_fade.reset();
    m_glide.reset();
    m_frameTimer->stop();
}

QPoint RetagToastView::targetPosition() const
{
    return m_glide ? m_glide->to : pos();
}

void RetagToastView::runFrames()
{
    // One timer drives both fade and glide; it is started only if idle, so a second motion joins
    // the running one.
    if (!m_frameTimer->isActive())
        m_frameTimer->start(MotionClock::frameInterval, true);
}

void RetagToastView::step()
{
    const double now = m_clock.now();
    static const QEasingCurve easing(QEasingCurve::InOutQuad);
    if (m_glide) {
        // Example: 0.09 s into a 0.18 s glide, progress is 0.5 and InOutQuad gives 0.5, so the
        // window sits halfway.
        const double progress = std::clamp((now - m_glide->start) / m_glide->duration, 0.0, 1.0);
        const qreal eased = easing.valueForProgress(progress);
        const QPointF from(m_glide->from);
        const QPointF to(m_glide->to);
        move((from + (to - from) * eased).toPoint());
        if (progress >= 1)
            m_glide.reset();
    }
    if (m_fade) {
        const double progress = std::clamp((now - m_fade->start) / m_fade->duration, 0.0, 1.0);
        setOpacity(m_fade->from + (m_fade->to - m_fade->from) * easing.valueForProgress(progress));
        if (progress >= 1) {
            // The completion is taken and the fade cleared before it runs, so a completion that
            // starts a new fade is not wiped out, and the return leaves the rest of the step
            // alone.
            const std::function<void()> completion = std::move(m_fade->completion);
            m_fade.reset();
            // The timer keeps running only while a glide is still under way.
            if (!m_glide)
                m_frameTimer->stop();
            if (completion)
                completion();
            return;
        }
    }
    if (!m_fade && !m_glide)
        m_frameTimer->stop();
}

void RetagToastView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRetagToast(painter, QRectF(rect()), m_content, m_translucent);
}

void RetagToastView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_translucent)
        return;
    // Nothing could show through the margin without a compositing manager: the window is the capsule alone.
    const QPainterPath shape = capsule(capsuleRect(QRectF(rect())));
    // The mask follows the capsule's fill polygon, so the corners outside the capsule are not part
    // of the window.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace forvale
