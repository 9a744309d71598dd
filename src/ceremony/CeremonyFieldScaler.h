#pragma once

#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QSize>

#include <vector>

namespace forvale {

// Scales the native ceremony's coarse buffer up to the screen, smoothly (bilinear, pixel centres aligned, edges
// clamped), into an image of the window surface's own format, on the calling thread. The raster engine's scaled
// drawing shares every frame among the global pool's threads and waits for them, which woke each of them dozens of
// times a frame; this does the same work alone, in two passes (the buffer's rows across, then between rows),
// in vector registers, the wider ones where the processor has them. Pure logic.
class CeremonyFieldScaler {
public:
    // How the scaler works: the widest vector registers the processor has and whole scales phase by phase (the
    // default), the same with SSE2's registers alone, or every column by its own taps in plain arithmetic. Each gives
    // the same bytes; the others are there so that a test can hold each path to the plain one on any processor.
    enum class Path { Fastest, Sse2, Plain };
    void setPath(Path path) { m_path = path; }

    // The buffer: premultiplied RGBA bytes (`QImage::Format_RGBA8888_Premultiplied`), `width` × `height`.
    // `scale`: device pixels per buffer pixel; `offset`: where the buffer's top left lies, in device pixels (the
    // shake); `opacity` 0 to 1 multiplies everything. What the buffer does not cover is transparent. The frame
    // carries `ratio` as its device pixel ratio, so that a painter puts it down unscaled without copying it.
    const QImage& scale(const quint8* buffer, int width, int height, QSize target, double scale, QPointF offset,
        double opacity, double ratio = 1);
    // The same, written straight into the `target`-sized area at `at` of `image` (a window's surface, saving a copy
    // of every frame); false, with nothing written, unless the image is premultiplied ARGB32 and holds the area.
    bool scaleInto(QImage& image, QPoint at, const quint8* buffer, int width, int height, QSize target, double scale,
        QPointF offset, double opacity);
    // The same, for only the parts `area` (in the target's pixels) covers; the rest of the image is left as it was.
    bool scaleInto(QImage& image, QPoint at, const quint8* buffer, int width, int height, QSize target, double scale,
        QPointF offset, double opacity, const QRegion& area);
    // The part of the target (its pixels) whose scaled pixels differ between the buffers `before` and `after` (same
    // layout as above), with the same scale and offset: what a frame must scale again and show anew. A few rectangles,
    // each over a band of the buffer's rows.
    static QRegion changedArea(
        const quint8* before, const quint8* after, int width, int height, QSize target, double scale, QPointF offset);

private:
    struct Tap {
        int from = -1; // -1: outside the buffer, transparent
        int to = 0;
        quint32 weight = 0; // of `to`, 0 to 256
    };
    static void taps(std::vector<Tap>& taps, int count, int sourceCount, double scale, double offset);

    Path m_path = Path::Fastest;
    QImage m_frame;
    std::vector<quint32> m_source; // one row of the buffer's pixels as the surface stores them
    std::vector<quint32> m_rows; // two buffer rows scaled across
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rowTaps;
    std::vector<quint32> m_phase; // one phase of a row, for a whole scale
};

} // namespace forvale
