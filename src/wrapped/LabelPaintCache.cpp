#include "wrapped/LabelPaintCache.h"

#include "kit/ElidedLabel.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

namespace forvale {

void LabelPaintCache::cacheLabels(QWidget* root)
{
    if (!root)
        return;
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(root))
        labels.append(label);
    for (QLabel* label : labels) {
        if (!of(label))
            new LabelPaintCache(label);
    }
}

LabelPaintCache* LabelPaintCache::of(const QLabel* label)
{
    return label ? label->findChild<LabelPaintCache*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

LabelPaintCache::LabelPaintCache(QLabel* label)
    : QObject(label)
    , m_label(label)
{
    label->installEventFilter(this);
}

LabelPaintCache::Look LabelPaintCache::look() const
{
    Look look;
    look.text = m_label->text();
    look.font = m_label->font();
    if (const auto* elided = qobject_cast<const ElidedLabel*>(m_label)) {
        look.shownText = elided->shownText();
        look.font = elided->shownFont();
    }
    look.palette = m_label->palette().cacheKey();
    look.pixmap = m_label->pixmap().cacheKey();
    look.size = m_label->size();
    look.devicePixelRatio = m_label->devicePixelRatioF();
    look.enabled = m_label->isEnabled();
    return look;
}

bool LabelPaintCache::eventFilter(QObject* watched, QEvent* event)
{
    // A label entering through a graphics effect is drawn through it, faded or hidden: it is cached once it is drawn
    // plainly.
    if (watched != m_label || event->type() != QEvent::Paint || m_rendering || m_label->graphicsEffect())
        return false;
    const Look now = look();
    if (now != m_look || !m_surface.isValid()) {
        // A widget cannot render itself inside its own paint event: this time the label paints itself, and its
        // pixmap is filled right after, for the frames that follow.
        m_surface.invalidate();
        m_look = now;
        if (!m_fillPending) {
            m_fillPending = true;
            QMetaObject::invokeMethod(
                this, [this] { fill(); }, Qt::QueuedConnection);
        }
        return false;
    }
    QPainter painter(m_label);
    m_surface.draw(painter, now.size, static_cast<QPaintEvent*>(event)->region(), now.devicePixelRatio, {});
    return true;
}

void LabelPaintCache::fill()
{
    m_fillPending = false;
    if (m_label->graphicsEffect())
        return;
    m_look = look();
    QPainter idle;
    m_surface.draw(idle, m_look.size, QRegion(), m_look.devicePixelRatio, [this](QPainter& surface, const QRectF&) {
        m_rendering = true;
        m_label->render(&surface, QPoint(), QRegion(), QWidget::RenderFlags());
        m_rendering = false;
    });
}

} // namespace forvale
