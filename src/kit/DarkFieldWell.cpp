#include "kit/DarkFieldWell.h"

#include "kit/DarkMenu.h"

#include "kit/Color.h"
#include "kit/Shapes.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

QColor darkFieldWellMix(const QColor& from, const QColor& to, qreal t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
        lerp(a.alphaF(), b.alphaF()));
}

// A transparent clear of the target's own hue, so a fade does not pass through grey.
QColor clearOf(const QColor& color)
{
    return withOpacity(color, 0);
}

} // namespace

DarkFieldWellLook darkFieldWellLook(bool focused, const QColor& accent)
{
    using DarkUI::black;
    using DarkUI::white;
    if (focused)
        return { black(0.28), withOpacity(accent, 0.92), 1.5, withOpacity(DarkUI::accent(), 0.16) };
    return { black(0.20), white(0.13), 1.0, clearOf(DarkUI::accent()) };
}

namespace {

DarkFieldWellLook between(const DarkFieldWellLook& off, const DarkFieldWellLook& on, qreal focusProgress)
{
    const qreal t = std::clamp(focusProgress, qreal(0), qreal(1));
    return { darkFieldWellMix(off.fill, on.fill, t), darkFieldWellMix(off.ring, on.ring, t),
        off.ringWidth + (on.ringWidth - off.ringWidth) * t, darkFieldWellMix(off.glow, on.glow, t) };
}

} // namespace

DarkFieldWellLook darkFieldWellLook(qreal focusProgress, const QColor& accent)
{
    return between(darkFieldWellLook(false, accent), darkFieldWellLook(true, accent), focusProgress);
}

DarkFieldWellLook DarkFieldWell::currentLook() const
{
    return m_looks ? between(m_looks->first, m_looks->second, m_progress) : darkFieldWellLook(m_progress, m_accent);
}

void DarkFieldWell::setLooks(const DarkFieldWellLook& unfocused, const DarkFieldWellLook& focused)
{
    m_looks.emplace(unfocused, focused);
    setProgress(m_progress);
    update();
}

void paintDarkFieldWell(QPainter& painter, const QRectF& rect, const DarkFieldWellLook& look, bool withGlow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect, darkFieldWellCornerRadius);
    const QPainterPath ring = innerStrokeRoundedRect(rect, darkFieldWellCornerRadius, look.ringWidth);
    if (withGlow && look.glow.alpha() > 0) {
        // The glow is the shadow of what the well draws; the ring, nearly opaque, gives almost all of it.
        QPainterPathStroker stroker;
        stroker.setWidth(look.ringWidth);
        paintShadow(painter, stroker.createStroke(ring), look.glow, darkFieldWellGlowRadius);
    }
    painter.fillPath(shape, look.fill);
    strokePath(painter, ring, look.ring, look.ringWidth);
    painter.restore();
}

QFont darkFieldFont()
{
    return DarkUI::font(13);
}

QEasingCurve DarkFieldWell::focusEasing()
{
    // The standard ease-out: a cubic Bezier through (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

DarkFieldWell::DarkFieldWell(QWidget* field, qreal minHeight, const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_field(field)
    , m_minHeight(minHeight)
    , m_accent(accent)
    , m_animation(new QVariantAnimation(this))
    , m_glow(new QGraphicsDropShadowEffect(this))
{
    setMinimumHeight(int(std::ceil(minHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    useDarkContextMenu(field);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 8, 11, 8);
    layout->setSpacing(0);

    m_animation->setDuration(focusAnimationMs);
    m_animation->setEasingCurve(focusEasing());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setProgress(value.toReal()); });

    m_glow->setOffset(0, 0);
    m_glow->setBlurRadius(darkFieldWellGlowRadius);
    m_glow->setColor(currentLook().glow);
    m_glow->setEnabled(false);
    setGraphicsEffect(m_glow);

    if (!field)
        return;
    QPalette pal = field->palette();
    pal.setColor(QPalette::Text, DarkUI::white(0.96));
    pal.setColor(QPalette::Base, DarkUI::clear());
    pal.setColor(QPalette::Window, DarkUI::clear());
    pal.setColor(QPalette::PlaceholderText, DarkUI::white(0.35));
    field->setPalette(pal);
    field->setFont(darkFieldFont());
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setFrame(false);
        // The field's own pixel above and below its text given back: the well's padding is the only padding.
        line->setTextMargins(0, -1, 0, -1);
        fitLineHeight();
    } else if (auto* area = qobject_cast<QAbstractScrollArea*>(field)) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
    }
    field->setAutoFillBackground(false);
    field->installEventFilter(this);
    layout->addWidget(field, 0, Qt::AlignVCenter);
    setFocusProxy(field);
}

void DarkFieldWell::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

void DarkFieldWell::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(focused ? 1.0 : 0.0);
    m_animation->start();
}

void DarkFieldWell::setProgress(qreal progress)
{
    m_progress = progress;
    const DarkFieldWellLook look = currentLook();
    m_glow->setColor(look.glow);
    m_glow->setEnabled(look.glow.alpha() > 0);
    update();
}

void DarkFieldWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The glow comes from the widget's shadow effect, which may spread past the widget's edge.
    paintDarkFieldWell(painter, rect(), currentLook(), false);
}

void DarkFieldWell::mousePressEvent(QMouseEvent* event)
{
    if (m_field && continuousRoundedRect(rect(), darkFieldWellCornerRadius).contains(event->position())) {
        m_field->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DarkFieldWell::fitLineHeight()
{
    // The style pads a line field's own height as if it had a bezel: the well's padding is the only padding, so a
    // well asked for less than the style's field gets the text's line and its 8 above and below.
    if (auto* line = qobject_cast<QLineEdit*>(m_field.data()))
        line->setMaximumHeight(int(std::ceil(QFontMetricsF(line->font()).height())));
}

bool DarkFieldWell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
        else if (event->type() == QEvent::FontChange)
            fitLineHeight();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace forvale
