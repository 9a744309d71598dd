/*
 * Paints the welcome steps' shared pieces. The step dots run a spring-timed 0→1 animation whose
 * progress blends each dot from its old look to its new one. The two buttons size themselves from
 * their label font and take clicks only inside the shape they draw. The keycap shrinks its font
 * until the glyph fits, and the check badge draws a fixed green mark.
 */
#include "onboarding/WelcomeChrome.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/Spring.h"
#include "kit/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace forvale {
namespace {

// Straight per-channel blend: t = 0 gives `a` and t = 1 gives `b`. Alpha is held to 0..1 for
// `fromRgbF`.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    const auto channel = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(channel(a.redF(), b.redF())),
        static_cast<float>(channel(a.greenF(), b.greenF())), static_cast<float>(channel(a.blueF(), b.blueF())),
        static_cast<float>(std::clamp(channel(a.alphaF(), b.alphaF()), 0.0, 1.0)));
}

} // namespace

// With step 3, dot 3 is wide, dots 0–2 are passed and dots 4–9 are still to come.
StepDotLook stepDotLook(int index, int step)
{
    if (index == step)
        return { 16, DarkUI::accent() };
    if (index < step)
        return { 5, withOpacity(DarkUI::accent(), 0.42) };
    return { 5, DarkUI::white(0.16) };
}

// Starting with `m_fromStep` equal to the step and progress at 1, the first paint shows the step
// itself.
WelcomeStepDots::WelcomeStepDots(int step, QWidget* parent)
    : QWidget(parent)
    , m_step(step)
    , m_fromStep(step)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("stepDots"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Spring::fromResponse(0.3, 0.8).apply(*m_animation);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Each tick stores the progress and repaints.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

// Setting the current step again does nothing.
void WelcomeStepDots::setStep(int step)
{
    if (step == m_step)
        return;
    // The change starts from the last step set, even when a previous change is still animating.
    m_fromStep = m_step;
    m_step = step;
    // Progress is zeroed before the restart so a paint ahead of the first tick still shows the old
    // look.
    m_progress = 0;
    m_animation->stop();
    m_animation->start();
    update();
}

StepDotLook WelcomeStepDots::shownLook(int index) const
{
    const StepDotLook from = stepDotLook(index, m_fromStep);
    const StepDotLook to = stepDotLook(index, m_step);
    // When no animation is running, the target look is shown, so nothing stays between the two
    // looks.
    if (m_progress >= 1 || m_animation->state() != QAbstractAnimation::Running)
        return to;
    // Width follows the raw progress and is held to at least 5. From 16 to 5 at progress 1.1, it
    // would be 16 − 11 × 1.1 = 3.9, so 5 is drawn. Colour uses the progress clamped to 0..1.
    return { std::max<qreal>(dotHeight, from.width + (to.width - from.width) * m_progress),
        mix(from.fill, to.fill, std::clamp<qreal>(m_progress, 0, 1)) };
}

QSize WelcomeStepDots::sizeHint() const
{
    // One wide dot and nine narrow ones with their gaps: 16 + 9 × 10 = 106, plus 1, gives 107 by
    // 5.
    return QSize(static_cast<int>(16 + (count - 1) * (5 + spacing) + 1), static_cast<int>(dotHeight));
}

void WelcomeStepDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the 5-high row vertically.
    const qreal top = (height() - dotHeight) / 2;
    qreal x = 0;
    for (int i = 0; i < count; ++i) {
        const StepDotLook look = shownLook(i);
        painter.fillPath(capsule(QRectF(x, top, look.width, dotHeight)), look.fill);
        // Each dot's width moves all the dots after it, so a widening dot pushes the rest along.
        x += look.width + spacing;
    }
}

WelcomePrimaryLook welcomePrimaryLook(bool enabled)
{
    // Disabled fills the same at top and bottom, so it draws no gradient.
    if (!enabled)
        return { DarkUI::white(0.5), DarkUI::white(0.06), DarkUI::white(0.06) };
    return { DarkUI::white(1), withOpacity(DarkUI::accent(), 0.92), withOpacity(DarkUI::accent(), 0.68) };
}

WelcomePrimaryButton::WelcomePrimaryButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab can focus it but a click cannot.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont WelcomePrimaryButton::labelFont()
{
    return DarkUI::font(13.5, QFont::DemiBold);
}

QSize WelcomePrimaryButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Text width plus 22 on each side. An 80-wide label gives 124, and the height is at least 40.
    const qreal width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    return QSize(
        static_cast<int>(std::ceil(width)), std::max(minHeight, static_cast<int>(std::ceil(metrics.height()))));
}

bool WelcomePrimaryButton::hitButton(const QPoint& pos) const
{
    // Clicks in the corners outside the rounded shape do not press it.
    return continuousRoundedRect(QRectF(rect()), cornerRadius).contains(QPointF(pos));
}

void WelcomePrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const WelcomePrimaryLook look = welcomePrimaryLook(isEnabled());
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, look.fillTop);
    fill.setColorAt(1, look.fillBottom);
    painter.fillPath(continuousRoundedRect(box, cornerRadius), fill);
    // A 12 % black layer darkens the gradient while pressed.
    if (isDown())
        painter.fillPath(continuousRoundedRect(box, cornerRadius), DarkUI::black(0.12));
    painter.setFont(labelFont());
    painter.setPen(look.text);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

WelcomeQuietButton::WelcomeQuietButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont WelcomeQuietButton::labelFont()
{
    return DarkUI::font(11);
}

QSize WelcomeQuietButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Padded 8 on each side and 4 above and below.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
        static_cast<int>(std::ceil(metrics.height() + 8)));
}

bool WelcomeQuietButton::hitButton(const QPoint& pos) const
{
    // Only the capsule's area takes clicks.
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

namespace {

// Select counts as Space here.
bool isSpace(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Space || event.key() == Qt::Key_Select;
}

} // namespace

void WelcomeQuietButton::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter still counts as plain, while Shift+Return and other chords fall through to the
    // base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        // Holding Return clicks once, not once per repeat.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    if (isSpace(*event)) {
        // Ignored, so Space travels on to the parent window instead of pressing this button.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void WelcomeQuietButton::keyReleaseEvent(QKeyEvent* event)
{
    if (isSpace(*event)) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void WelcomeQuietButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(labelFont());
    // No background is drawn; only the text brightens while pressed.
    painter.setPen(DarkUI::white(isDown() ? 0.8 : 0.6));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace forvale

namespace forvale {

WelcomeKeycap::WelcomeKeycap(const QString& glyph, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
{
    setObjectName(QStringLiteral("keycap"));
    setAccessibleName(glyph);
    // Fixed, so layouts cannot stretch the key.
    setFixedSize(54, 54);
}

void WelcomeKeycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QPainterPath key = continuousRoundedRect(box, 12);
    painter.fillPath(key, DarkUI::white(0.07));
    // The sheen fades from white 10 % at the top to clear at the vertical middle.
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.center().y()));
    sheen.setColorAt(0, DarkUI::white(0.10));
    sheen.setColorAt(1, DarkUI::clear());
    painter.fillPath(key, sheen);
    strokePath(painter, innerStrokeRoundedRect(box, 12, 1), DarkUI::white(0.16), 1);
    // A word ("Super") takes less room per letter than a symbol, so it is set smaller to fit the key.
    QFont font = DarkUI::font(25, QFont::DemiBold);
    // A 4 margin on each side leaves 46. A glyph measuring 60 at 25 points is set at 25 × 46 / 60
    // ≈ 19.2.
    const qreal room = box.width() - 8;
    const qreal width = QFontMetricsF(font).horizontalAdvance(m_glyph);
    if (width > room)
        font.setPointSizeF(font.pointSizeF() * room / width);
    painter.setFont(font);
    painter.setPen(DarkUI::white(0.92));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_glyph);
}

} // namespace forvale

namespace forvale {

WelcomeCheckBadge::WelcomeCheckBadge(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkBadge"));
    setFixedSize(34, 34);
}

void WelcomeCheckBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same green as a hex colour serves for the circle at 16 % and, lightened, for the mark.
    const QColor green = colorFromHexRGB(0x30D158);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, withOpacity(green, 0.16));
    Symbols::paint(
        painter, QStringLiteral("checkmark"), QRectF(rect()).center(), 15, glassLightened(green, 0.25), QFont::Bold);
}

} // namespace forvale
