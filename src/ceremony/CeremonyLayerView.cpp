#include "ceremony/CeremonyLayerView.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "platform/Clock.h"
#include "platform/WindowFrames.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace forvale {

namespace {

constexpr int refreshIntervalMs = 16; // asks for about 60 frames a second
constexpr qint64 minimumFrameGapMs = 13; // and never draws more than 75
constexpr double captionBaseline = 46; // points above the bottom edge
// Device rows drawn at once: below the raster engine's threshold for sharing a drawing among threads.
constexpr int bandRows = 64;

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

void CeremonyLayerView::fadeFigureOut(const QDateTime& from, std::chrono::milliseconds duration)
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
    double figure = 1;
    if (m_fadeFrom.isValid()) {
        figure = 1.0
            - static_cast<double>(m_fadeFrom.msecsTo(m_clock.now())) / static_cast<double>(m_fadeDuration.count());
        figure = std::clamp(figure, 0.0, 1.0);
    }
    if (t >= CeremonyGridModel::endTime) {
        m_finished = true;
        m_timer.stop();
        m_layers.visible = false;
        m_shown = m_layers;
        repaintArea(QRect(QPoint(0, 0), pixelSize()));
        return;
    }
    if (t < 0)
        return;

    CeremonyFrameRenderer& renderer = *m_renderer;
    // Once the figure has gone under the page, only the plate is left to draw.
    if (figure > 0) {
        renderer.fillField(t);
        renderer.fadeFigure(figure);
    } else {
        renderer.fillPlate(t);
    }
    const CeremonyGridModel& model = renderer.model();
    const double w = width();
    const double h = height();
    m_layers.visible = true;
    m_layers.figure = figure;
    m_layers.shake = renderer.shakeOffset(t);
    m_layers.titleOpacity = renderer.titleOpacity(t) * figure;
    m_layers.titleCentre = QPointF(w / 2, h / 2 - renderer.titleRise(t));
    m_layers.captionOpacity = model.captionImage.isNull() ? 0 : renderer.captionOpacity(t) * figure;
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
    const double ratio = devicePixelRatioF();
    const QSize target = pixelSize();
    if (whole) {
        repaintArea(QRect(QPoint(0, 0), target));
    } else {
        QRegion dirty = CeremonyFieldScaler::changedArea(
            m_shownField.data(), field, bw, bh, target, m_renderer->bufferScale() * ratio, m_layers.shake * ratio);
        const CeremonyGridModel& model = m_renderer->model();
        // A layer that changed is drawn again whole, where it was and where it is (a point more round it for the
        // smoothing).
        const auto layerArea = [&](QSizeF size, QPointF centre) {
            const QRectF points = QRectF(centre + m_layers.shake - QPointF(size.width() / 2, size.height() / 2), size)
                                      .adjusted(-1, -1, 1, 1);
            return QRectF(points.topLeft() * ratio, points.size() * ratio).toAlignedRect();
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

QSize CeremonyLayerView::pixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

bool CeremonyLayerView::framesFit() const
{
    return m_frames && m_frames->size() == pixelSize();
}

void CeremonyLayerView::repaintArea(const QRegion& pixels)
{
    if (framesFit()) {
        present(pixels);
        return;
    }
    const double ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        update(pixels);
        return;
    }
    QRegion points;
    for (const QRect& rect : pixels)
        points += QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
    update(points);
}

void CeremonyLayerView::present(const QRegion& pixels)
{
    const QRegion area = pixels.intersected(QRect(QPoint(0, 0), m_frames->size()));
    // The display has usually read the last frame by now; only then may its pixels be written again.
    m_frames->waitUntilRead();
    QImage surface(m_frames->pixels(), m_frames->size().width(), m_frames->size().height(), m_frames->bytesPerLine(),
        QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(devicePixelRatioF());
    if (m_layers.visible) {
        QPainter painter(&surface);
        paintLayers(painter, area, true);
    } else {
        // What Qt's painting leaves of a translucent window with nothing drawn.
        for (const QRect& rect : area) {
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                std::memset(surface.scanLine(y) + static_cast<std::ptrdiff_t>(rect.left()) * 4, 0,
                    static_cast<std::size_t>(rect.width()) * 4);
        }
    }
    m_frames->show(QList<QRect>(area.begin(), area.end()));
}

void CeremonyLayerView::paintEvent(QPaintEvent* event)
{
    if (!m_layers.visible)
        return;
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    // Qt's clip holds the painting to the area it repaints; only unscaled is that area exactly these pixels.
    QRegion pixels;
    for (const QRect& rect : event->region())
        pixels += QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
    paintLayers(painter, pixels, ratio == 1.0);
}

void CeremonyLayerView::paintLayers(QPainter& painter, const QRegion& pixels, bool exact)
{
    const CeremonyGridModel& model = m_renderer->model();
    // The field is scaled up here, on this thread, and put down as it is, in place of what was there: straight
    // into the window's surface when the painter draws on it at its own pixels, else through an image of its own.
    const double ratio = devicePixelRatioF();
    const QSize target = pixelSize();
    const int bw = m_renderer->bufferWidth();
    const int bh = m_renderer->bufferHeight();
    const double scale = m_renderer->bufferScale() * ratio;
    const QTransform toDevice = painter.deviceTransform();
    auto* surface = painter.paintEngine() ? dynamic_cast<QImage*>(painter.paintEngine()->paintDevice()) : nullptr;
    bool written = false;
    if (exact && surface && toDevice.type() <= QTransform::TxScale && toDevice.m11() == ratio && toDevice.m22() == ratio
        && surface->devicePixelRatio() == ratio && toDevice.dx() == std::floor(toDevice.dx())
        && toDevice.dy() == std::floor(toDevice.dy())) {
        written = m_scaler.scaleInto(*surface, QPoint(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy())),
            m_renderer->fieldBytes(), bw, bh, target, scale, m_layers.shake * ratio, m_layers.opacity, pixels);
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
    // smoothing seamless across the bands. Each of the repainted area's rectangles apart, so that each band's clip
    // stays a rectangle, in whole pixels.
    const auto drawInBands = [&](const QRectF& target, const QImage& image) {
        const QRectF shown = target.translated(m_layers.shake);
        const QRect reach = QRectF(shown.topLeft() * ratio, shown.size() * ratio).toAlignedRect();
        for (const QRect& area : pixels) {
            const QRect visible = reach.intersected(area);
            for (int top = visible.top(); top <= visible.bottom(); top += bandRows) {
                const int rows = std::min(bandRows, visible.bottom() + 1 - top);
                painter.setClipRect(QRectF(visible.left() / ratio, top / ratio, visible.width() / ratio, rows / ratio));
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
