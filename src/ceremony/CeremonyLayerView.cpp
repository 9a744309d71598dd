#include "ceremony/CeremonyLayerView.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "platform/Clock.h"
#include "platform/WindowFrames.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr int refreshIntervalMs = 16; // asks for about 60 frames a second
constexpr qint64 minimumFrameGapMs = 13; // and never draws more than 75
constexpr double captionBaseline = 46; // points above the bottom edge
// Device rows drawn at once: below the raster engine's threshold for sharing a drawing among threads.
constexpr double bandRows = 64;

} // namespace

CeremonyLayerView::CeremonyLayerView(
    std::unique_ptr<CeremonyFrameRenderer> renderer, const Clock& clock, QDateTime start, double speed, QWidget* parent)
    : QWidget(parent)
    , m_renderer(std::move(renderer))
    , m_clock(clock)
    , m_start(std::move(start))
    , m_speed(speed)
{
    setObjectName(QStringLiteral("ceremonyLayers"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CeremonyLayerView::step);
}

CeremonyLayerView::~CeremonyLayerView() = default;

double CeremonyLayerView::elapsed() const
{
    return m_speed * static_cast<double>(m_start.msecsTo(m_clock.now())) / 1000.0;
}

void CeremonyLayerView::drawThrough(WindowFrames* frames)
{
    m_frames = frames;
}

void CeremonyLayerView::showEvent(QShowEvent*)
{
    if (m_finished || m_timer.isActive())
        return;
    m_timer.start();
    m_lastFrameAt = m_clock.now();
    if (framesFit()) {
        // Qt's show waits for a round trip to the display once the window is up, then for the display to say it is
        // shown, and only then paints: here the window goes up first, at once, and the whole first frame follows
        // it, which the display then takes in one go.
        m_frames->mapWindow();
        m_shown.visible = false;
    }
    render(elapsed());
}

void CeremonyLayerView::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void CeremonyLayerView::step()
{
    const QDateTime now = m_clock.now();
    if (m_lastFrameAt.isValid() && m_lastFrameAt.msecsTo(now) < minimumFrameGapMs)
        return;
    m_lastFrameAt = now;
    render(m_speed * static_cast<double>(m_start.msecsTo(now)) / 1000.0);
}

void CeremonyLayerView::setTitle(const CeremonyGridModel::TextImage& title)
{
    m_renderer->setTitle(title);
    m_titleChanged = true;
}

void CeremonyLayerView::fadeOut(const QDateTime& from, std::chrono::milliseconds duration)
{
    if (m_fadeFrom.isValid())
        return;
    m_fadeFrom = from;
    m_fadeDuration = std::max(duration, std::chrono::milliseconds(1));
}

void CeremonyLayerView::render(double t)
{
    if (m_finished)
        return;
    double opacity = 1;
    if (m_fadeFrom.isValid()) {
        opacity = 1.0
            - static_cast<double>(m_fadeFrom.msecsTo(m_clock.now())) / static_cast<double>(m_fadeDuration.count());
        opacity = std::min(opacity, 1.0);
    }
    if (t >= CeremonyGridModel::endTime || opacity <= 0) {
        m_finished = true;
        m_timer.stop();
        m_layers.visible = false;
        m_shown = m_layers;
        repaintArea(rect());
        return;
    }
    if (t < 0)
        return;

    CeremonyFrameRenderer& renderer = *m_renderer;
    renderer.fillField(t);
    const CeremonyGridModel& model = renderer.model();
    const double w = width();
    const double h = height();
    m_layers.visible = true;
    m_layers.opacity = opacity;
    m_layers.shake = renderer.shakeOffset(t);
    m_layers.titleOpacity = renderer.titleOpacity(t);
    m_layers.titleCentre = QPointF(w / 2, h / 2 - renderer.titleRise(t));
    m_layers.captionOpacity = model.captionImage.isNull() ? 0 : renderer.captionOpacity(t);
    m_layers.captionCentre = QPointF(w / 2, h - captionBaseline);
    m_lastFrameT = t;
    ++m_framesDrawn;
    updateChanged();
}

void CeremonyLayerView::updateChanged()
{
    // A frame usually changes the field in a few places, with everything else as it was: only those are scaled
    // again, cleared, drawn and sent to the display. A shake or a fade moves or changes everything.
    const int bw = m_renderer->bufferWidth();
    const int bh = m_renderer->bufferHeight();
    const quint8* field = m_renderer->fieldBytes();
    const auto bytes = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * 4;
    const bool whole = !m_shown.visible || m_shown.shake != m_layers.shake || m_shown.opacity != m_layers.opacity
        || m_shownSize != size() || m_shownField.size() != bytes || m_titleChanged;
    if (whole) {
        repaintArea(rect());
    } else {
        const double ratio = devicePixelRatioF();
        const QSize target = (QSizeF(size()) * ratio).toSize();
        const QRegion changed = CeremonyFieldScaler::changedArea(
            m_shownField.data(), field, bw, bh, target, m_renderer->bufferScale() * ratio, m_layers.shake * ratio);
        QRegion dirty;
        for (const QRect& rect : changed)
            dirty += QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
        const CeremonyGridModel& model = m_renderer->model();
        // A layer that changed is drawn again whole, where it was and where it is (a pixel more round it for the
        // smoothing).
        const auto layerArea = [&](QSizeF size, QPointF centre) {
            return QRectF(centre + m_layers.shake - QPointF(size.width() / 2, size.height() / 2), size)
                .toAlignedRect()
                .adjusted(-1, -1, 1, 1);
        };
        if (m_shown.titleOpacity != m_layers.titleOpacity || m_shown.titleCentre != m_layers.titleCentre) {
            dirty += layerArea(model.titleSize, m_shown.titleCentre);
            dirty += layerArea(model.titleSize, m_layers.titleCentre);
        }
        if (m_shown.captionOpacity != m_layers.captionOpacity || m_shown.captionCentre != m_layers.captionCentre) {
            dirty += layerArea(model.captionSize, m_shown.captionCentre);
            dirty += layerArea(model.captionSize, m_layers.captionCentre);
        }
        if (!dirty.isEmpty())
            repaintArea(dirty);
    }
    m_shown = m_layers;
    m_shownField.assign(field, field + bytes);
    m_shownSize = size();
    m_titleChanged = false;
}

bool CeremonyLayerView::framesFit() const
{
    return m_frames && m_frames->size() == size() && devicePixelRatioF() == 1.0;
}

void CeremonyLayerView::repaintArea(const QRegion& region)
{
    if (framesFit())
        present(region);
    else
        update(region);
}

void CeremonyLayerView::present(const QRegion& region)
{
    // The display has usually read the last frame by now; only then may its pixels be written again.
    m_frames->waitUntilRead();
    QImage surface(m_frames->pixels(), m_frames->size().width(), m_frames->size().height(), m_frames->bytesPerLine(),
        QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&surface);
        if (m_layers.visible) {
            paintLayers(painter, region);
        } else {
            // What Qt's painting leaves of a translucent window with nothing drawn.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& rect : region)
                painter.fillRect(rect, Qt::transparent);
        }
    }
    m_frames->show(QList<QRect>(region.begin(), region.end()));
}

void CeremonyLayerView::paintEvent(QPaintEvent* event)
{
    if (!m_layers.visible)
        return;
    QPainter painter(this);
    paintLayers(painter, event->region());
}

void CeremonyLayerView::paintLayers(QPainter& painter, const QRegion& region)
{
    const CeremonyGridModel& model = m_renderer->model();
    // The field is scaled up here, on this thread, and put down as it is, in place of what was there: straight
    // into the window's surface when the painter draws on it unscaled, else through an image of its own.
    const double ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    const int bw = m_renderer->bufferWidth();
    const int bh = m_renderer->bufferHeight();
    const double scale = m_renderer->bufferScale() * ratio;
    const QTransform toDevice = painter.deviceTransform();
    auto* surface = painter.paintEngine() ? dynamic_cast<QImage*>(painter.paintEngine()->paintDevice()) : nullptr;
    bool written = false;
    if (surface && toDevice.type() <= QTransform::TxTranslate && ratio == 1.0 && surface->devicePixelRatio() == 1.0
        && toDevice.dx() == std::floor(toDevice.dx()) && toDevice.dy() == std::floor(toDevice.dy())) {
        written = m_scaler.scaleInto(*surface, QPoint(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy())),
            m_renderer->fieldBytes(), bw, bh, target, scale, m_layers.shake, m_layers.opacity, region);
    }
    if (!written) {
        const QImage& frame = m_scaler.scale(
            m_renderer->fieldBytes(), bw, bh, target, scale, m_layers.shake * ratio, m_layers.opacity, ratio);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), frame);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The raster engine shares a scaled drawing taller than about 96 rows among the threads of the global pool, and
    // waits for them: drawn a band of rows at a time, each drawing stays on this thread; the clip keeps the
    // smoothing seamless across the bands.
    const double band = bandRows / std::max(1.0, ratio);
    // Each of the repainted area's rectangles apart, so that each band's clip stays a rectangle.
    const auto drawInBands = [&](const QRectF& target, const QImage& image) {
        const QRectF shown = target.translated(m_layers.shake);
        for (const QRect& area : region) {
            const QRectF visible = shown.intersected(QRectF(area));
            for (double top = std::floor(visible.top()); top < visible.bottom(); top += band) {
                painter.setClipRect(
                    QRectF(visible.left(), top, visible.width(), std::min(band, visible.bottom() - top)));
                painter.save();
                painter.translate(m_layers.shake);
                painter.drawImage(target, image);
                painter.restore();
            }
        }
        painter.setClipping(false);
    };

    const auto drawCentred = [&](const QImage& image, QSizeF size, QPointF centre, double opacity) {
        if (image.isNull() || opacity <= 0)
            return;
        painter.setOpacity(opacity * m_layers.opacity);
        drawInBands(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
    };
    drawCentred(model.titleImage, model.titleSize, m_layers.titleCentre, m_layers.titleOpacity);
    drawCentred(model.captionImage, model.captionSize, m_layers.captionCentre, m_layers.captionOpacity);
}

} // namespace forvale
