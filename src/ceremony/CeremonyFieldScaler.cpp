#include "ceremony/CeremonyFieldScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace forvale {

namespace {

// a × x + b × y per channel of two premultiplied pixels, a + b ≤ 256.
inline quint32 mix(quint32 x, quint32 a, quint32 y, quint32 b)
{
    quint32 low = (x & 0xFF00FFu) * a + (y & 0xFF00FFu) * b;
    low = (low >> 8) & 0xFF00FFu;
    const quint32 high = (((x >> 8) & 0xFF00FFu) * a + ((y >> 8) & 0xFF00FFu) * b) & 0xFF00FF00u;
    return high | low;
}

// out = (a × wa + b × wb) >> 8 byte by byte, wa + wb ≤ 256 (so no 16-bit sum overflows).
void blendRows(const quint8* a, quint16 wa, const quint8* b, quint16 wb, quint8* out, std::size_t count)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_set1_epi16(static_cast<short>(wa));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(wb));
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), va),
                                               _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), vb)),
            8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), va),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), vb)),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<quint8>(
            static_cast<quint16>(static_cast<quint16>(a[i] * wa) + static_cast<quint16>(b[i] * wb)) >> 8);
}

} // namespace

void CeremonyFieldScaler::taps(std::vector<Tap>& taps, int count, int sourceCount, double scale, double offset)
{
    taps.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Tap& tap = taps[static_cast<std::size_t>(i)];
        // The source position of this pixel's centre.
        const double u = (i + 0.5 - offset) / scale - 0.5;
        if (u < -0.5 || u >= sourceCount - 0.5) {
            tap = Tap {};
            continue;
        }
        const double clamped = std::clamp(u, 0.0, static_cast<double>(sourceCount - 1));
        const int from = static_cast<int>(clamped);
        tap.from = from;
        tap.to = std::min(from + 1, sourceCount - 1);
        tap.weight = static_cast<quint32>(std::lround((clamped - from) * 256));
        if (tap.weight == 256) {
            tap.from = tap.to;
            tap.weight = 0;
        }
    }
}

const QImage& CeremonyFieldScaler::scale(
    const quint8* buffer, int width, int height, QSize target, double scale, QPointF offset, double opacity)
{
    if (m_frame.size() != target)
        m_frame = QImage(target, QImage::Format_ARGB32_Premultiplied);
    if (!m_frame.isNull())
        scaleInto(m_frame, QPoint(0, 0), buffer, width, height, target, scale, offset, opacity);
    return m_frame;
}

bool CeremonyFieldScaler::scaleInto(QImage& image, QPoint at, const quint8* buffer, int width, int height, QSize target,
    double scale, QPointF offset, double opacity)
{
    return scaleInto(
        image, at, buffer, width, height, target, scale, offset, opacity, QRegion(QRect(QPoint(0, 0), target)));
}

bool CeremonyFieldScaler::scaleInto(QImage& image, QPoint at, const quint8* buffer, int width, int height, QSize target,
    double scale, QPointF offset, double opacity, const QRegion& area)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied
        || !QRect(QPoint(0, 0), image.size()).contains(QRect(at, target)))
        return false;
    const QRegion within = area.intersected(QRect(QPoint(0, 0), target));
    if (width <= 0 || height <= 0 || !(scale > 0) || within.isEmpty())
        return true;
    const auto w = static_cast<std::size_t>(target.width());
    const auto sw = static_cast<std::size_t>(width);

    taps(m_columns, target.width(), width, scale, offset.x());
    taps(m_rowTaps, target.height(), height, scale, offset.y());

    // A whole scale (the buffer's pixel is 3 points on most screens) repeats its columns' taps every `period`
    // columns: those columns are done phase by phase over consecutive source pixels, which vectorises; the ones at
    // the edges one by one.
    const long period = std::lround(scale);
    std::size_t first = w;
    std::size_t runs = 0;
    if (period >= 2 && period <= 8 && std::abs(scale - static_cast<double>(period)) < 1e-9) {
        const auto k = static_cast<std::size_t>(period);
        // The period starts where the taps stop being clamped to the left edge: within the first two periods.
        const auto runsFrom = [&](std::size_t start) {
            const auto follows = [&](std::size_t x) {
                const Tap& tap = m_columns[x];
                const Tap& base = m_columns[start + (x - start) % k];
                const auto step = static_cast<int>((x - start) / k);
                return base.from >= 0 && tap.from == base.from + step && tap.to == tap.from + 1
                    && tap.weight == base.weight;
            };
            std::size_t count = 0;
            while (start + (count + 1) * k <= w) {
                bool all = true;
                for (std::size_t p = 0; p < k && all; ++p)
                    all = follows(start + count * k + p);
                if (!all)
                    break;
                ++count;
            }
            return count;
        };
        for (std::size_t start = 0; start < 2 * k && start < w; ++start) {
            const std::size_t count = runsFrom(start);
            if (count > runs) {
                runs = count;
                first = start;
            }
        }
    }
    const std::size_t periodic = runs > 0 ? static_cast<std::size_t>(period) : 0;
    m_phase.resize(runs);
    m_source.resize(sw);
    m_rows.resize(2 * w);

    // One buffer row scaled across, over the columns `left` to `right`.
    const auto scaleRow = [&](std::size_t r, quint32* row, std::size_t left, std::size_t right) {
        // Bytes R, G, B, A become the surface's 0xAARRGGBB, for the buffer's columns these columns read (and a
        // couple more: the whole runs reach a little beyond).
        const auto reach = [&](double x, int margin) {
            return static_cast<std::size_t>(std::clamp(
                static_cast<long>(std::floor((x - offset.x()) / scale)) + margin, 0L, static_cast<long>(sw)));
        };
        const quint8* bytes = buffer + r * sw * 4;
        for (std::size_t i = reach(static_cast<double>(left), -2); i < reach(static_cast<double>(right), 3); ++i) {
            const quint8* p = bytes + i * 4;
            m_source[i] = quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]);
        }
        const quint32* source = m_source.data();
        for (std::size_t x = left; x < right; ++x) {
            if (periodic && x >= first && x < first + runs * periodic) {
                x = std::max(x, first + runs * periodic) - 1;
                continue;
            }
            const Tap& tap = m_columns[x];
            row[x] = tap.from < 0 ? 0 : mix(source[tap.from], 256 - tap.weight, source[tap.to], tap.weight);
        }
        if (!periodic)
            return;
        // The runs that reach into the columns.
        const std::size_t runFrom = left > first ? std::min(runs, (left - first) / periodic) : 0;
        const std::size_t runTo
            = std::max(runFrom, right > first ? std::min(runs, (right - first + periodic - 1) / periodic) : 0);
        for (std::size_t p = 0; p < periodic && runTo > runFrom; ++p) {
            const Tap& tap = m_columns[first + p];
            const auto* a = reinterpret_cast<const quint8*>(source + tap.from + runFrom);
            const auto* b = reinterpret_cast<const quint8*>(source + tap.from + runFrom + 1);
            const auto wb = static_cast<quint16>(tap.weight);
            const auto wa = static_cast<quint16>(256 - tap.weight);
            blendRows(a, wa, b, wb, reinterpret_cast<quint8*>(m_phase.data()), (runTo - runFrom) * 4);
            quint32* out = row + first + p + runFrom * periodic;
            for (std::size_t i = 0; i < runTo - runFrom; ++i)
                out[i * periodic] = m_phase[i];
        }
    };

    // Row by row down each rectangle of the area, keeping the two buffer rows scaled across that the row reads: they
    // stay in the cache, where scaling every row first and reading them back later did not.
    const auto fade = static_cast<quint32>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    for (const QRect& rect : within) {
        const auto x = static_cast<std::size_t>(rect.left());
        const auto count = static_cast<std::size_t>(rect.width());
        int held[2] = { -1, -1 };
        const auto scaled = [&](int r, int keep) -> const quint32* {
            for (int s = 0; s < 2; ++s) {
                if (held[s] == r)
                    return &m_rows[static_cast<std::size_t>(s) * w];
            }
            const int s = held[0] == keep ? 1 : 0;
            quint32* row = &m_rows[static_cast<std::size_t>(s) * w];
            scaleRow(static_cast<std::size_t>(r), row, x, x + count);
            held[s] = r;
            return row;
        };
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* out = reinterpret_cast<quint32*>(image.scanLine(at.y() + y)) + at.x() + x;
            const Tap& tap = m_rowTaps[static_cast<std::size_t>(y)];
            if (tap.from < 0 || fade == 0) {
                std::memset(out, 0, count * sizeof(quint32));
                continue;
            }
            const quint32* a = scaled(tap.from, tap.to) + x;
            if (tap.weight == 0 && fade == 256) {
                std::memcpy(out, a, count * sizeof(quint32));
                continue;
            }
            const quint32* b = scaled(tap.to, tap.from) + x;
            // Byte by byte in 16-bit arithmetic (wa + wb ≤ 256, so no sum overflows), which vectorises well.
            const auto wb = static_cast<quint16>((tap.weight * fade) >> 8);
            const auto wa = static_cast<quint16>(((256 - tap.weight) * fade) >> 8);
            blendRows(reinterpret_cast<const quint8*>(a), wa, reinterpret_cast<const quint8*>(b), wb,
                reinterpret_cast<quint8*>(out), count * 4);
        }
    }
    return true;
}

QRegion CeremonyFieldScaler::changedArea(
    const quint8* before, const quint8* after, int width, int height, QSize target, double scale, QPointF offset)
{
    QRegion changed;
    if (width <= 0 || height <= 0 || !(scale > 0) || target.isEmpty())
        return changed;
    const QRect whole(QPoint(0, 0), target);
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    // A buffer pixel reaches the target's pixels whose centres lie within one buffer pixel of its own centre.
    const auto reach = [&](int from, int to, double shift) {
        return std::pair(static_cast<int>(std::floor((from - 1) * scale + shift)),
            static_cast<int>(std::ceil((to + 2) * scale + shift)));
    };
    constexpr int band = 8;
    for (int top = 0; top < height; top += band) {
        int firstRow = -1;
        int lastRow = -1;
        int firstColumn = width;
        int lastColumn = -1;
        for (int r = top; r < std::min(height, top + band); ++r) {
            const auto* a = reinterpret_cast<const quint32*>(before + static_cast<std::size_t>(r) * rowBytes);
            const auto* b = reinterpret_cast<const quint32*>(after + static_cast<std::size_t>(r) * rowBytes);
            if (std::memcmp(a, b, rowBytes) == 0)
                continue;
            int x0 = 0;
            while (a[x0] == b[x0])
                ++x0;
            int x1 = width - 1;
            while (a[x1] == b[x1])
                --x1;
            firstColumn = std::min(firstColumn, x0);
            lastColumn = std::max(lastColumn, x1);
            if (firstRow < 0)
                firstRow = r;
            lastRow = r;
        }
        if (firstRow < 0)
            continue;
        const auto [x0, x1] = reach(firstColumn, lastColumn, offset.x());
        const auto [y0, y1] = reach(firstRow, lastRow, offset.y());
        changed += QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(whole);
    }
    return changed;
}

} // namespace forvale
