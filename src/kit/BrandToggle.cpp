/*
 * Builds the toggle row as one button. Its layout holds the label and two spacers; the second
 * spacer keeps the switch's place while `paintEvent` draws the switch at the row's right edge,
 * centred vertically. `m_progress` is the only value drawn: it is set from `on` at construction,
 * then driven by `m_animation`, whose `valueChanged` writes it and repaints. `toggled` starts the
 * slide and refreshes the accessible description.
 */
#include "kit/BrandToggle.h"

#include "kit/BrandToggleStyle.h"
#include "kit/ButtonKeys.h"
#include "kit/DarkUI.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace forvale {

namespace {

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel;
    // Plain text, so markup in the label string is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(DarkUI::font(13));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, DarkUI::white(0.9));
    label->setPalette(pal);
    label->setText(text);
    return label;
}

} // namespace

BrandToggle::BrandToggle(const QString& label, bool on, QWidget* parent)
    : BrandToggle(plainLabel(label), on, parent)
{
    // Only this constructor knows the label's text, so it alone sets the accessible name.
    setAccessibleName(label);
}

BrandToggle::BrandToggle(QWidget* label, bool on, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_animation(new QVariantAnimation(this))
    , m_progress(on ? 1 : 0)
{
    setCheckable(true);
    // Runs before the `toggled` connection below, so the initial value starts no animation.
    setChecked(on);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    const int room = int(BrandToggleStyle::glowRoom);
    // Room above and below for the switch's glow; with no right margin, the switch spacer ends at
    // the widget's right edge.
    row->setContentsMargins(0, room, 0, room);
    row->setSpacing(0);
    if (m_label) {
        m_label->setParent(this);
        // Clicks on the label belong to the row.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_label, 0, Qt::AlignVCenter);
    }
    // Label, spacing, a flexible spacer of at least 8, spacing, switch: one gap of at least 28, since a box layout
    // adds no spacing beside spacer items.
    const int gap = int(BrandToggleStyle::minimumSpacer + 2 * BrandToggleStyle::labelSpacing);
    row->addSpacerItem(new QSpacerItem(gap, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // The switch is painted by the row; this spacer keeps its place.
    const QSize switchSize = BrandToggleStyle::switchSize.toSize();
    row->addSpacerItem(
        new QSpacerItem(switchSize.width(), switchSize.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));

    m_animation->setDuration(BrandToggleStyle::animationMs);
    m_animation->setEasingCurve(BrandToggleStyle::easing());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        animateTo(checked);
        updateAccessibility();
    });
    updateAccessibility();
}

QRectF BrandToggle::switchRect() const
{
    const QSizeF size = BrandToggleStyle::switchSize;
    // Right-aligned and vertically centred, matching the place the last spacer holds.
    return QRectF(width() - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void BrandToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandToggleStyle::paintSwitch(painter, switchRect(), m_progress);
}

bool BrandToggle::hitButton(const QPoint& pos) const
{
    // Every point of the widget counts, the glow margins included.
    return rect().contains(pos);
}

void BrandToggle::animateTo(bool on)
{
    const qreal target = on ? 1 : 0;
    // Stopped first, so a reversal slides from the drawn position: reversed at 0.4, it runs from
    // 0.4 back to 0.
    m_animation->stop();
    // Already at the target, so no animation starts.
    if (std::abs(m_progress - target) < 1e-9)
        return;
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void BrandToggle::updateAccessibility()
{
    // Widgets carry no separate accessible value; the description holds it.
    setAccessibleDescription(BrandToggleStyle::accessibleValue(isChecked()));
}

void BrandToggle::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are handled by `clickOnReturn`; every other key goes to the base class.
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
