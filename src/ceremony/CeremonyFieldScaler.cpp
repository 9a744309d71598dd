#include "ceremony/CeremonyFieldScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define FORVALE_SCALER_AVX2 1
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

#ifdef FORVALE_SCALER_AVX2
// As `blendRows`, 32 bytes at a time, where the processor has the wider registers; the bytes it leaves (fewer than
// 32) are `blendRows`'s.
__attribute__((target("avx2"))) std::size_t blendRowsWide(
    const quint8* a, quint16 wa, const quint8* b, quint16 wb, quint8* out, std::size_t count)
{
    std::size_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i va = _mm256_set1_epi16(static_cast<short>(wa));
    const __m256i vb = _mm256_set1_epi16(static_cast<short>(wb));
    for (; i + 32 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // Unpacking and packing stay within each 128-bit lane, so the bytes come back in their order.
        const __m256i low = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), va),
                                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(y, zero), vb)),
            8);
        const __m256i high = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), va),
                                                   _mm256_mullo_epi16(_mm256_unpackhi_epi8(y, zero), vb)),
            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    return i;
}

bool hasWideRegisters()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#ifdef __SSE2__
// Sixteen bytes (four pixels) of `blendRows` at once; `wa` and `wb` repeated in every 16-bit lane.
inline __m128i blendFour(const void* a, const void* b, __m128i wa, __m128i wb)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i x = _mm_loadu_si128(static_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(static_cast<const __m128i*>(b));
    const __m128i low = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wa), _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wb)),
        8);
    const __m128i high = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wa), _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wb)),
        8);
    return _mm_packus_epi16(low, high);
}
#endif

using Path = CeremonyFieldScaler::Path;

// out = (a × wa + b × wb) >> 8 byte by byte, wa + wb ≤ 256 (so no 16-bit sum overflows).
void blendRows(const quint8* a, quint16 wa, const quint8* b, quint16 wb, quint8* out, std::size_t count, Path path)
{
    std::size_t i = 0;
#ifdef FORVALE_SCALER_AVX2
    if (path == Path::Fastest && count >= 32 && hasWideRegisters())
        i = blendRowsWide(a, wa, b, wb, out, count);
#endif
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(static_cast<short>(wa));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(wb));
    for (; path != Path::Plain && i + 16 <= count; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blendFour(a + i, b + i, va, vb));
#endif
    for (; i < count; ++i)
        out[i] = static_cast<quint8>(
            static_cast<quint16>(static_cast<quint16>(a[i] * wa) + static_cast<quint16>(b[i] * wb)) >> 8);
}

// The buffer's R, G, B, A bytes as the surface's 0xAARRGGBB pixels, `count` of them.
void toSurfaceOrder(const quint8* bytes, quint32* out, std::size_t count, Path path)
{
    std::size_t i = 0;
#ifdef __SSE2__
    // Read as little-endian words the bytes are 0xAABBGGRR: red and blue trade places.
    const __m128i kept = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    for (; path != Path::Plain && i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * 4));
        const __m128i swapped = _mm_or_si128(_mm_and_si128(v, kept),
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), lowByte), _mm_slli_epi32(_mm_and_si128(v, lowByte), 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), swapped);
    }
#endif
    for (; i < count; ++i) {
        const quint8* p = bytes + i * 4;
        out[i] = quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]);
    }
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

const QImage& CeremonyFieldScaler::scale(const quint8* buffer, int width, int height, QSize target, double scale,
    QPointF offset, double opacity, double ratio)
{
    if (m_frame.size() != target)
        m_frame = QImage(target, QImage::Format_ARGB32_Premultiplied);
    if (m_frame.devicePixelRatio() != ratio)
        m_frame.setDevicePixelRatio(ratio);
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
    if (m_path != Path::Plain && period >= 2 && period <= 8 && std::abs(scale - static_cast<double>(period)) < 1e-9) {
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
        const std::size_t from = reach(static_cast<double>(left), -2);
        const std::size_t to = reach(static_cast<double>(right), 3);
        if (to > from)
            toSurfaceOrder(buffer + (r * sw + from) * 4, m_source.data() + from, to - from, m_path);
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
        if (periodic == 3 && runTo > runFrom) {
            // The usual whole scale: its three phases at once, four source pixels (twelve columns) at a time, the
            // same arithmetic as below.
            const Tap* phase = &m_columns[first];
            const quint32* a[3];
            quint32 wa[3];
            quint32 wb[3];
            for (std::size_t p = 0; p < 3; ++p) {
                a[p] = source + phase[p].from;
                wb[p] = phase[p].weight;
                wa[p] = 256 - phase[p].weight;
            }
            quint32* out = row + first + runFrom * 3;
            std::size_t i = runFrom;
#ifdef __SSE2__
            const __m128i va[3] = { _mm_set1_epi16(static_cast<short>(wa[0])),
                _mm_set1_epi16(static_cast<short>(wa[1])), _mm_set1_epi16(static_cast<short>(wa[2])) };
            const __m128i vb[3] = { _mm_set1_epi16(static_cast<short>(wb[0])),
                _mm_set1_epi16(static_cast<short>(wb[1])), _mm_set1_epi16(static_cast<short>(wb[2])) };
            for (; i + 4 <= runTo; i += 4, out += 12) {
                const __m128i p0 = blendFour(a[0] + i, a[0] + i + 1, va[0], vb[0]); // a0 a1 a2 a3
                const __m128i p1 = blendFour(a[1] + i, a[1] + i + 1, va[1], vb[1]); // b0 b1 b2 b3
                const __m128i p2 = blendFour(a[2] + i, a[2] + i + 1, va[2], vb[2]); // c0 c1 c2 c3
                // Interleaved: a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3.
                const __m128 ab0 = _mm_castsi128_ps(_mm_unpacklo_epi32(p0, p1)); // a0 b0 a1 b1
                const __m128 ab1 = _mm_castsi128_ps(_mm_unpackhi_epi32(p0, p1)); // a2 b2 a3 b3
                const __m128 ca0 = _mm_castsi128_ps(_mm_unpacklo_epi32(p2, p0)); // c0 a0 c1 a1
                const __m128 ca1 = _mm_castsi128_ps(_mm_unpackhi_epi32(p2, p0)); // c2 a2 c3 a3
                const __m128 bc0 = _mm_castsi128_ps(_mm_unpacklo_epi32(p1, p2)); // b0 c0 b1 c1
                const __m128 bc1 = _mm_castsi128_ps(_mm_unpackhi_epi32(p1, p2)); // b2 c2 b3 c3
                _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_shuffle_ps(ab0, ca0, _MM_SHUFFLE(3, 0, 1, 0)));
                _mm_storeu_ps(reinterpret_cast<float*>(out + 4), _mm_shuffle_ps(bc0, ab1, _MM_SHUFFLE(1, 0, 3, 2)));
                _mm_storeu_ps(reinterpret_cast<float*>(out + 8), _mm_shuffle_ps(ca1, bc1, _MM_SHUFFLE(3, 2, 3, 0)));
            }
#endif
            for (; i < runTo; ++i, out += 3) {
                for (std::size_t p = 0; p < 3; ++p)
                    out[p] = mix(a[p][i], wa[p], a[p][i + 1], wb[p]);
            }
            return;
        }
        for (std::size_t p = 0; p < periodic && runTo > runFrom; ++p) {
            const Tap& tap = m_columns[first + p];
            const auto* a = reinterpret_cast<const quint8*>(source + tap.from + runFrom);
            const auto* b = reinterpret_cast<const quint8*>(source + tap.from + runFrom + 1);
            const auto wb = static_cast<quint16>(tap.weight);
            const auto wa = static_cast<quint16>(256 - tap.weight);
            blendRows(a, wa, b, wb, reinterpret_cast<quint8*>(m_phase.data()), (runTo - runFrom) * 4, m_path);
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
                reinterpret_cast<quint8*>(out), count * 4, m_path);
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
