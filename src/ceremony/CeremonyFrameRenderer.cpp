/*
 * Draws each frame of a ceremony into a coarse, premultiplied RGBA byte buffer in which one pixel
 * spans m_res points (never fewer than 3). The constructor sizes the buffer from the model and
 * precomputes what every frame reuses: the dot masks (as bytes, and as 16-bit lanes for SSE2),
 * each dot's sprite corner, every pixel's distance from the centre, and a lightened flash palette.
 * fillField(t) first fills the whole buffer with the black plate and records its coverage in
 * m_plate. It then blends the background and field dots, the variant's effect, and the title glow
 * and exit beam over it. fadeFigure relies on that m_plate, so it must follow fillField within the
 * same frame; shake, title and caption values are separate functions of t.
 */
#include "ceremony/CeremonyFrameRenderer.h"

#include "ceremony/CeremonyPaletteRGB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace forvale {

namespace {

// The buffer keeps about this many pixels on large screens; a pixel is never narrower than 3 points.
constexpr double bufferPixelBudget = 270000;
// The smallest pixel size, in points; it overrides the budget on small screens. For example, 1440
// × 900 points gives sqrt(4.8) ≈ 2.19, which rises to 3, so the buffer is 480 × 300.
constexpr double minimumResolution = 3;

// ⌊v⌋ as an int, for coordinates: NaN and far-away values land well outside any buffer instead of overflowing.
int floorInt(double v)
{
    // A NaN fails this comparison and gets the far negative value; because this test comes first,
    // a NaN never reaches the cast.
    if (!(v > -1e6))
        return -1000000;
    if (v > 1e6)
        return 1000000;
    return static_cast<int>(std::floor(v));
}

// Alpha 0 to 1 as coverage 0 to 255.
int coverageOf(double alpha)
{
    // Truncates rather than rounds: alpha 0.5 gives floor(127.5) = 127. Negative alpha gives 0 and
    // alpha above 1 gives 255.
    return std::clamp(floorInt(alpha * 255), 0, 255);
}

quint8 channel(quint32 rgb, int shift)
{
    return static_cast<quint8>((rgb >> shift) & 0xFF);
}

// Channels are truncated and clamped to 0..255, then packed as 0xRRGGBB, the layout `channel`
// reads with shifts 16, 8 and 0.
quint32 rgbOf(double r, double g, double b)
{
    const auto byte = [](double v) { return static_cast<quint32>(std::clamp(floorInt(v), 0, 255)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Blends the colour over one pixel whose bytes are R, G, B, A, premultiplied. Using keep = 256 −
// coverage and add = coverage + 1 means coverage 0 leaves the pixel exactly as it was (add × c >>
// 8 is 0), and coverage 255 gives (p >> 8) + c. For example, red 255 at coverage 127 over the
// opaque black plate gives R = (128 × 255) >> 8 = 127 and A = 127 + (129 × 255 >> 8) = 255.
void blendBytes(quint8* p, quint32 rgb, int coverage)
{
    const int keep = 256 - coverage;
    const int add = coverage + 1;
    p[0] = static_cast<quint8>(std::min(255, ((keep * p[0]) >> 8) + ((add * channel(rgb, 16)) >> 8)));
    p[1] = static_cast<quint8>(std::min(255, ((keep * p[1]) >> 8) + ((add * channel(rgb, 8)) >> 8)));
    p[2] = static_cast<quint8>(std::min(255, ((keep * p[2]) >> 8) + ((add * channel(rgb, 0)) >> 8)));
    p[3] = static_cast<quint8>(std::min(255, coverage + ((keep * p[3]) >> 8)));
}

} // namespace

CeremonyFrameRenderer::CeremonyFrameRenderer(CeremonyGridModel model)
    : m_model(std::move(model))
{
    const double width = m_model.width;
    const double height = m_model.height;
    // Picks a pixel size such that the buffer holds about bufferPixelBudget pixels: sqrt(area /
    // budget). For example, 2560 × 1440 points gives sqrt(13.65) ≈ 3.69 points a pixel, so the
    // buffer is about 693 × 390.
    m_res = std::max(minimumResolution, std::sqrt(width * height / bufferPixelBudget));

    const double cellPx = m_model.cell / m_res;
    // The sprite side is twice the cell in buffer pixels, rounded and forced odd by |1, then held
    // to 5..9; both bounds are odd, so the result stays odd and has a centre pixel. For example,
    // cellPx 4 gives 8 | 1 = 9, and cellPx 3 gives 6 | 1 = 7.
    m_spriteK = std::clamp(static_cast<int>(std::lround(2 * cellPx)) | 1, 5, 9);
    // Never narrower than a sprite, so that every sprite has a place inside the buffer.
    m_bw = std::max({ 8, static_cast<int>(std::ceil(width / m_res)), m_spriteK });
    m_bh = std::max({ 8, static_cast<int>(std::ceil(height / m_res)), m_spriteK });

    m_cx = width / 2;
    m_cy = height / 2;
    m_cxp = m_cx / m_res;
    m_cyp = m_cy / m_res;
    // The farthest ring radius, in points: 1.05 times the half diagonal, so a ring at m_maxR lies
    // wholly off the screen.
    m_maxR = 1.05 * std::hypot(m_cx, m_cy);
    // The buffer pixel nearest the centre, clamped inside the buffer; the glow and core loops clip
    // their squares around it.
    m_centerPxX = std::clamp(static_cast<int>(m_cxp), 0, m_bw - 1);
    m_centerPxY = std::clamp(static_cast<int>(m_cyp), 0, m_bh - 1);
    m_hasTitle = !m_model.titleImage.isNull();

    // Four bytes a pixel; all zero is transparent until fillPlate covers it.
    m_pixels.assign(static_cast<std::size_t>(m_bw) * static_cast<std::size_t>(m_bh) * 4, 0);

    // Each mask is a dot of the given fraction of a cell, with a halo of the given strength; the
    // "Over" masks are slightly larger than their plain forms.
    const auto mask = [&](double factor, double halo) { return dotMask(m_spriteK, cellPx * factor, halo); };
    m_masks[maskBack] = mask(0.18, 0.08);
    m_masks[maskSmall] = mask(0.3, 0.15);
    m_masks[maskSmallOver] = mask(0.345, 0.17);
    m_masks[maskBig] = mask(0.4, 0.2);
    m_masks[maskBigOver] = mask(0.46, 0.22);
    m_masks[maskFlash] = mask(0.5, 0.38);
    // The sprite width rounded up to even (5 → 6, 7 → 8, 9 → 10), because the SSE2 stamp takes two
    // pixels a step; the extra column's lanes stay zero, which leaves its pixel unchanged.
    m_laneWidth = (m_spriteK + 1) / 2 * 2;
    for (std::size_t which = 0; which < maskCount; ++which) {
        std::vector<quint16>& lanes = m_maskLanes[which];
        lanes.assign(static_cast<std::size_t>(m_spriteK * m_laneWidth) * 4, 0);
        for (int y = 0; y < m_spriteK; ++y) {
            for (int x = 0; x < m_spriteK; ++x) {
                const int v = m_masks[which][static_cast<std::size_t>(y * m_spriteK + x)];
                // The same cut-off as the scalar stamp (v ≤ 2 is skipped), so both paths touch the
                // same pixels.
                if (v <= 2)
                    continue;
                // v + 1 goes into all four channel lanes, so that one multiply by the coverage
                // gives every channel the scalar path's (coverage × (v + 1)) >> 8.
                for (std::size_t lane = 0; lane < 4; ++lane)
                    lanes[static_cast<std::size_t>(y * m_laneWidth + x) * 4 + lane] = static_cast<quint16>(v + 1);
            }
        }
    }

    // At least one column, so the % and / below never divide by zero.
    const int cols = std::max(1, m_model.cols);
    const auto place = [&](const std::vector<qint32>& indices, std::vector<qint32>& sprX, std::vector<qint32>& sprY) {
        sprX.resize(indices.size());
        sprY.resize(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const int col = indices[i] % cols;
            const int row = indices[i] / cols;
            // The cell's centre in buffer pixels minus half the sprite, rounded, then clamped so
            // the sprite fits; limit − m_spriteK is never negative because m_bw and m_bh are at
            // least m_spriteK. For example, cellPx 4, column 10 and K 9 give 4 × 10.5 − 4.5 =
            // 37.5, which rounds to 38.
            const auto corner = [&](int cellNumber, int limit) {
                return std::clamp(
                    static_cast<int>(std::lround(cellPx * (cellNumber + 0.5) - m_spriteK / 2.0)), 0, limit - m_spriteK);
            };
            sprX[i] = corner(col, m_bw);
            sprY[i] = corner(row, m_bh);
        }
    };
    place(m_model.fieldIndex, m_fieldSprX, m_fieldSprY);
    place(m_model.backIndex, m_backSprX, m_backSprY);

    // Distances from each pixel's centre to the screen centre, in buffer pixels, computed once;
    // drawCenteredGlow and the charge-up core read them.
    m_dist.resize(static_cast<std::size_t>(m_bw) * static_cast<std::size_t>(m_bh));
    for (int y = 0; y < m_bh; ++y) {
        for (int x = 0; x < m_bw; ++x) {
            m_dist[static_cast<std::size_t>(y * m_bw + x)]
                = static_cast<float>(std::hypot(x + 0.5 - m_cxp, y + 0.5 - m_cyp));
        }
    }

    // Each channel moves 45 % of the way to 255 in integer arithmetic: 0 becomes 114, and 200
    // becomes 200 + 55 × 45 / 100 = 224.
    for (std::size_t i = 0; i < m_flashPalette.size(); ++i) {
        const quint32 c = CeremonyPaletteRGB::field[i];
        quint32 lightened = 0;
        for (int shift : { 16, 8, 0 }) {
            const quint32 v = channel(c, shift);
            lightened |= (v + (255 - v) * 45 / 100) << shift;
        }
        m_flashPalette[i] = lightened;
    }
}

// Each mask byte averages 4 × 4 subsamples. The core is 1 within radius − 0.4 and 0 beyond radius
// + 0.4, with a linear edge between. A squared, linear falloff halo of strength `halo` reaches to
// haloR; that is at most 0.1 short of half the sprite, so the halo ends inside it. The sum of the
// two is capped at 1 per subsample.
std::vector<quint8> CeremonyFrameRenderer::dotMask(int K, double radius, double halo)
{
    std::vector<quint8> mask(static_cast<std::size_t>(K) * static_cast<std::size_t>(K));
    const double centre = K / 2.0;
    const double haloR = std::min(K / 2.0 - 0.1, 2.1 * radius);
    for (int y = 0; y < K; ++y) {
        for (int x = 0; x < K; ++x) {
            double sum = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const double s = std::hypot(x + (i + 0.5) * 0.25 - centre, y + (j + 0.5) * 0.25 - centre);
                    const double core = std::clamp((radius + 0.4 - s) / 0.8, 0.0, 1.0);
                    const double g = haloR > 0 ? std::max(0.0, 1 - s / haloR) : 0.0;
                    sum += std::min(1.0, core + halo * g * g);
                }
            }
            mask[static_cast<std::size_t>(y * K + x)]
                = static_cast<quint8>(std::min(255, static_cast<int>(std::floor(sum / 16 * 255 + 0.5))));
        }
    }
    return mask;
}

// The word carries R in its low byte and A in its high byte, matching `pixel`, so the bytes are
// unpacked in memory order, blended and packed again; coverage is clamped first.
quint32 CeremonyFrameRenderer::blendPixel(quint32 rgba, quint32 rgb, int coverage)
{
    quint8 bytes[4] = { channel(rgba, 0), channel(rgba, 8), channel(rgba, 16), channel(rgba, 24) };
    blendBytes(bytes, rgb, std::clamp(coverage, 0, 255));
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

void CeremonyFrameRenderer::setTitle(const CeremonyGridModel::TextImage& title)
{
    m_model.titleImage = title.image;
    m_model.titleSize = title.size;
    // m_hasTitle gates the title glow, titleOpacity and titleRise; an empty image turns all three
    // off.
    m_hasTitle = !m_model.titleImage.isNull();
}

quint32 CeremonyFrameRenderer::pixel(int x, int y) const
{
    // Reads outside the buffer give 0, transparent.
    if (x < 0 || y < 0 || x >= m_bw || y >= m_bh)
        return 0;
    const quint8* p = &m_pixels[static_cast<std::size_t>(y * m_bw + x) * 4];
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// ---- Drawing operations

void CeremonyFrameRenderer::blendAt(int x, int y, quint32 rgb, int coverage)
{
    if (x < 0 || y < 0 || x >= m_bw || y >= m_bh)
        return;
    blendBytes(&m_pixels[static_cast<std::size_t>(y * m_bw + x) * 4], rgb, coverage);
}

void CeremonyFrameRenderer::blendAlpha(int x, int y, quint32 rgb, double alpha)
{
    int coverage = coverageOf(alpha);
    // Coverage below 2 is dropped, the same threshold that stamp applies to scaled mask values.
    if (coverage < 2)
        return;
    if (coverage > 254)
        coverage = 255;
    blendAt(x, y, rgb, coverage);
}

// Scales the mask by the coverage of alpha and blends the colour through it, with the sprite's top
// left at (sx, sy) in buffer pixels.
void CeremonyFrameRenderer::stamp(Mask which, int sx, int sy, quint32 rgb, double alpha)
{
    const int coverage = coverageOf(alpha);
    const std::vector<quint8>& mask = m_masks[which];
    const int K = m_spriteK;
#ifdef __SSE2__
    // The blend below, two pixels (eight channels) at a time, where the sprite's rows lie wholly inside the buffer:
    // a pixel the mask leaves out, or covers by less than 2, gets keep 256 and add 1, which leaves it as it was; the
    // alpha channel's (add × 255) >> 8 is the coverage itself; packing saturates at 255.
    if (sx >= 0 && sy >= 0 && sx + m_laneWidth <= m_bw && sy + K <= m_bh) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi16(1);
        const __m128i full = _mm_set1_epi16(256);
        const __m128i scale = _mm_set1_epi16(static_cast<short>(coverage));
        const auto r = static_cast<short>(channel(rgb, 16));
        const auto g = static_cast<short>(channel(rgb, 8));
        const auto b = static_cast<short>(channel(rgb, 0));
        const __m128i colour = _mm_set_epi16(255, b, g, r, 255, b, g, r);
        const quint16* lanes = m_maskLanes[which].data();
        for (int y = 0; y < K; ++y) {
            quint8* row = &m_pixels[static_cast<std::size_t>((sy + y) * m_bw + sx) * 4];
            for (int x = 0; x < m_laneWidth; x += 2, lanes += 8, row += 8) {
                __m128i scaled = _mm_srli_epi16(
                    _mm_mullo_epi16(scale, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes))), 8);
                // Zeroes every lane at 1 or below, the scalar path's `scaled > 1`; a zero lane
                // gives keep 256 and add 1, so colour × 1 >> 8 adds nothing.
                scaled = _mm_and_si128(scaled, _mm_cmpgt_epi16(scaled, one));
                const __m128i pixels = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)), zero);
                const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, scaled), pixels), 8);
                const __m128i added = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(scaled, one), colour), 8);
                const __m128i sum = _mm_add_epi16(kept, added);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(sum, sum));
            }
        }
        return;
    }
#endif
    // Rows outside the buffer are skipped here, and columns are checked by blendAt.
    for (int y = 0; y < K; ++y) {
        const int py = sy + y;
        if (py < 0 || py >= m_bh)
            continue;
        for (int x = 0; x < K; ++x) {
            const int v = mask[static_cast<std::size_t>(y * K + x)];
            if (v <= 2)
                continue;
            const int scaled = (coverage * (v + 1)) >> 8;
            if (scaled > 1)
                blendAt(sx + x, py, rgb, scaled);
        }
    }
}

// Spreads a point bilinearly over the four nearest pixels, whose centres lie on half-integers. A
// point at (10.5, 4.5) lands wholly on pixel (10, 4); one at (11.0, 4.5) gives half to pixels 10
// and 11.
void CeremonyFrameRenderer::splat(double x, double y, quint32 rgb, double alpha)
{
    if (!(alpha > 0.004))
        return;
    const int ix = floorInt(x - 0.5);
    const int iy = floorInt(y - 0.5);
    const double fx = x - 0.5 - ix;
    const double fy = y - 0.5 - iy;
    const double weights[4]
        = { alpha * (1 - fx) * (1 - fy), alpha * fx * (1 - fy), alpha * (1 - fx) * fy, alpha * fx * fy };
    const int offsets[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    for (int i = 0; i < 4; ++i) {
        if (weights[i] > 0.004)
            blendAlpha(ix + offsets[i][0], iy + offsets[i][1], rgb, weights[i]);
    }
}

// Splats about one point per buffer pixel of circumference (at least 24), each across five bands:
// the centre at full alpha, ±0.8 half-widths at half, ±1.6 at 0.14. For example, radius 300 points
// at m_res 3 gives rp 100 and 628 samples.
void CeremonyFrameRenderer::stampRing(double radius, double width, quint32 rgb, double alpha)
{
    if (!(radius > 1) || !(alpha > 0.004))
        return;
    const double rp = radius / m_res;
    const int count = std::max(24, floorInt(rp * 6.283));
    // The half-width is at least 0.35 pixels, so that a thin ring still spreads over its bands.
    const double hwp = std::max(0.35, (width / m_res) / 2);
    const struct {
        double offset;
        double alpha;
    } bands[] = { { 0, alpha }, { -0.8 * hwp, alpha * 0.5 }, { 0.8 * hwp, alpha * 0.5 }, { -1.6 * hwp, alpha * 0.14 },
        { 1.6 * hwp, alpha * 0.14 } };
    for (int i = 0; i < count; ++i) {
        const double theta = i * 6.28318 / count;
        const double dx = std::cos(theta);
        const double dy = std::sin(theta);
        for (const auto& band : bands) {
            const double r = rp + band.offset;
            splat(m_cxp + dx * r, m_cyp + dy * r, rgb, band.alpha);
        }
    }
}

// Violet falling linearly from centerAlpha at the centre to nothing at `radius` points, over only
// the clipped square around the centre pixel.
void CeremonyFrameRenderer::drawCenteredGlow(double radius, double centerAlpha)
{
    if (!(radius > 1) || !(centerAlpha > 0.004))
        return;
    const double rp = radius / m_res;
    const int reach = floorInt(rp) + 1;
    const int x0 = std::max(0, m_centerPxX - reach);
    const int x1 = std::min(m_bw - 1, m_centerPxX + reach);
    const int y0 = std::max(0, m_centerPxY - reach);
    const int y1 = std::min(m_bh - 1, m_centerPxY + reach);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = m_dist[static_cast<std::size_t>(y * m_bw + x)];
            if (d < rp)
                blendAlpha(x, y, CeremonyPaletteRGB::violet, centerAlpha * (1 - d / rp));
        }
    }
}

void CeremonyFrameRenderer::washWhite(int coverage)
{
    // Blends white over every pixel, plate included, at the same coverage.
    for (std::size_t i = 0; i < m_pixels.size(); i += 4)
        blendBytes(&m_pixels[i], CeremonyPaletteRGB::white, coverage);
}

// ---- Frames

namespace {
double platePeak(bool blackout)
{
    // Under blackout the plate is opaque black; otherwise 0.52, which coverageOf turns into 132.
    return blackout ? 1.0 : 0.52;
}
} // namespace

int CeremonyFrameRenderer::fullPlateCoverage(bool blackout)
{
    return coverageOf(platePeak(blackout));
}

// The plate's alpha at t. Nova ramps it in as (2t)², clamped, while t is before detonation; the
// other variants ramp it as (t / 0.3)² over 0.3 s. Every variant fades it linearly from 1.95 s to
// nothing at 2.55 s. For example, a non-nova at t = 0.15 gives 0.52 × 0.25 = 0.13.
double CeremonyFrameRenderer::plateAlpha(double t) const
{
    const bool isNova = m_model.variant == CeremonyVariant::nova;
    const double peak = platePeak(m_blackout);
    if (isNova && t < CeremonyGridModel::detonation) {
        const double e = std::clamp(2 * t, 0.0, 1.0);
        return peak * e * e;
    }
    if (!isNova && t < 0.3) {
        const double e = std::clamp(t / 0.3, 0.0, 1.0);
        return peak * e * e;
    }
    if (t >= 1.95)
        return peak * std::max(0.0, 1 - (t - 1.95) / 0.6);
    return peak;
}

void CeremonyFrameRenderer::fillPlate(double t)
{
    const quint8 plate = static_cast<quint8>(coverageOf(plateAlpha(t)));
    // Kept for fadeFigure, which needs the coverage this frame's plate was filled at.
    m_plate = plate;
    // Black at the plate's coverage, four bytes at a time through a local pointer (byte stores through the vector
    // reloaded its data at every byte).
    const std::array<quint8, 4> platePixel { 0, 0, 0, plate };
    quint8* pixels = m_pixels.data();
    const std::size_t size = m_pixels.size();
    for (std::size_t i = 0; i + 4 <= size; i += 4)
        std::memcpy(pixels + i, platePixel.data(), 4);
}

void CeremonyFrameRenderer::fillField(double t)
{
    const bool isNova = m_model.variant == CeremonyVariant::nova;
    // The plate comes first, because every drawing after it blends over what is already there.
    fillPlate(t);

    // Before detonation a nova frame holds only the charge-up over the plate.
    if (isNova && t < CeremonyGridModel::detonation) {
        drawChargeUp(t);
        return;
    }

    drawBackground(t);
    drawField(t);
    switch (m_model.variant) {
    case CeremonyVariant::nova:
        drawNova(t);
        break;
    case CeremonyVariant::rain:
        drawRain(t);
        break;
    case CeremonyVariant::scan:
        drawScan(t);
        break;
    case CeremonyVariant::spiral:
        drawSpiral(t);
        break;
    case CeremonyVariant::wall:
        drawWall(t);
        break;
    }
    // Last, so that the title glow and exit beam sit over the variant's drawing.
    drawTitleGlowAndExitBeam(t);
}

void CeremonyFrameRenderer::fadeFigure(double opacity)
{
    // The opacity as a weight out of 256. For example, plate 133, a pixel alpha of 233 and opacity
    // 0.5 give keep 128: the 100 above the plate becomes 50, so the alpha is 183. The plate's
    // premultiplied colour is 0, so the colours are simply scaled.
    const int keep = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    if (keep >= 256)
        return;
    // Every drawing blends over the plate, so each pixel is the plate (black at m_plate) with the figure over it:
    // moved towards the plate by the opacity, it is the figure at that opacity over the same plate.
    quint8* pixels = m_pixels.data();
    const std::size_t size = m_pixels.size();
    const int plate = m_plate;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<quint8>((pixels[i + c] * keep + 128) >> 8);
        const int above = std::max(0, pixels[i + 3] - plate);
        pixels[i + 3] = static_cast<quint8>(plate + ((above * keep + 128) >> 8));
    }
}

void CeremonyFrameRenderer::drawBackground(double t)
{
    const float tf = static_cast<float>(t);
    const std::size_t count = m_model.backIndex.size();
    for (std::size_t i = 0; i < count; ++i) {
        const float born = m_model.backBorn[i];
        // Births are compared as float, as they are stored; dots not yet born are skipped.
        if (!(born <= tf))
            continue;
        const float vanish = m_model.backVanish[i];
        double alpha;
        if (tf <= vanish) {
            // Fades in over 0.25 s (4 × age reaches 1), then breathes between 0.06 and 0.16 at a
            // phase of its own.
            alpha = std::min(1.0, 4 * (t - born)) * (0.11 + 0.05 * std::sin(3 * t + m_model.backPhase[i]));
        } else if (t - vanish < 0.3) {
            // After vanishing, it falls linearly from 0.16 to nothing over 0.3 s.
            alpha = 0.16 * (1 - (t - vanish) / 0.3);
        } else {
            continue;
        }
        // The colour index is taken modulo 5, so it is one of the palette's first five entries.
        stamp(maskBack, m_backSprX[i], m_backSprY[i], CeremonyPaletteRGB::field[m_model.backColor[i] % 5], alpha);
    }
}

void CeremonyFrameRenderer::drawField(double t)
{
    const float tf = static_cast<float>(t);
    const std::size_t count = m_model.fieldIndex.size();
    for (std::size_t i = 0; i < count; ++i) {
        const float born = m_model.fieldBorn[i];
        if (!(born <= tf))
            continue;
        const float vanish = m_model.fieldVanish[i];
        const double age = t - born;
        const std::size_t colour = m_model.fieldColor[i] % 5;
        if (tf <= vanish) {
            // For the first 0.13 s a new dot is the flash mask, in the lightened palette at full
            // alpha.
            if (age < 0.13) {
                stamp(maskFlash, m_fieldSprX[i], m_fieldSprY[i], m_flashPalette[colour], 1);
                continue;
            }
            // An extra 0.5 that decays over 0.32 s, plus a ±0.3 wobble around 0.5, capped at 1.
            // For example, age 0.16 with the sine at 0 gives 0.5 × 0.5 + 0.5 = 0.75.
            double alpha = std::min(
                1.0, 0.5 * std::max(0.0, 1 - age / 0.32) + 0.3 * std::sin(5 * t + m_model.fieldPhase[i]) + 0.5);
            Mask mask;
            if (m_model.fieldBright[i]) {
                mask = age < 0.3 ? maskBigOver : maskBig;
            } else {
                // Dim dots get 0.8 of that alpha and the small masks; for the first 0.3 s a dot of
                // either kind uses its larger "Over" mask.
                alpha *= 0.8;
                mask = age < 0.3 ? maskSmallOver : maskSmall;
            }
            stamp(mask, m_fieldSprX[i], m_fieldSprY[i], CeremonyPaletteRGB::field[colour], alpha);
            continue;
        }
        const double sinceVanish = t - vanish;
        if (sinceVanish >= 0.22)
            continue;
        // The dying dot flickers: drawn on every other 1/25 s, in its own parity.
        const int k = floorInt(sinceVanish * 25);
        // k counts 1/25 s steps since vanishing (0 to 5 within 0.22 s); the dot shows on steps
        // where flicker + k is odd, fading from 0.7.
        if ((m_model.fieldFlicker[i] + k) % 2 != 0)
            stamp(maskSmall, m_fieldSprX[i], m_fieldSprY[i], CeremonyPaletteRGB::field[colour],
                0.7 * (1 - sinceVanish / 0.22));
    }
}

void CeremonyFrameRenderer::drawChargeUp(double t)
{
    // c = (2t)², clamped, reaches 1 at 0.5 s. l1 and l2 are eased positions 0.045 s and 0.09 s
    // behind, and A runs from 0.25 to 1.
    const double c0 = std::clamp(2 * t, 0.0, 1.0);
    const double c = c0 * c0;
    const double l1 = ceremonyEaseInQuad(2 * (t - 0.045));
    const double l2 = ceremonyEaseInQuad(2 * (t - 0.09));
    const double A = 0.75 * c + 0.25;
    const std::size_t count = m_model.chargerX.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double sx = m_model.chargerX[i];
        const double sy = m_model.chargerY[i];
        const quint32 rgb = CeremonyPaletteRGB::field[m_model.chargerColor[i] % 5];
        const auto at = [&](double f, double alpha) {
            // A point the fraction f of the way from the charger (in points) to the centre,
            // converted to buffer pixels.
            splat((sx + f * (m_cx - sx)) / m_res, (sy + f * (m_cy - sy)) / m_res, rgb, alpha);
        };
        at(c, A);
        at(l1, 0.3 * A);
        at(l2, 0.12 * A);
    }

    // The core: white at the heart, violet towards its edge.
    const double R = (150 * c + 20) / m_res;
    const int reach = floorInt(R) + 1;
    const int x0 = std::max(0, m_centerPxX - reach);
    const int x1 = std::min(m_bw - 1, m_centerPxX + reach);
    const int y0 = std::max(0, m_centerPxY - reach);
    const int y1 = std::min(m_bh - 1, m_centerPxY + reach);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = m_dist[static_cast<std::size_t>(y * m_bw + x)];
            if (!(d < R))
                continue;
            const double f = d / R;
            if (f < 0.35) {
                const double q = f / 0.35;
                // In its inner 35 % the colour runs from white at the heart to (122, 120, 255) at
                // q = 1.
                blendAlpha(x, y, rgbOf(255 - 133 * q, 255 - 135 * q, 255), c * (0.5 - 0.05 * q));
            } else {
                blendAlpha(x, y, CeremonyPaletteRGB::violet, 0.45 * c * (1 - (f - 0.35) / 0.65));
            }
        }
    }
    // A violet ring closing from 0.45 × m_maxR + 12 points towards 12 points as the charge
    // completes, growing stronger as it closes.
    stampRing((1 - c) * m_maxR * 0.45 + 12, 1.6, CeremonyPaletteRGB::violet, 0.35 * c);
}

void CeremonyFrameRenderer::drawNova(double t)
{
    const double u = t - CeremonyGridModel::detonation;
    // Four rings leave 0.11 s apart, each growing over 1.3 s with an eased radius from 8 points to
    // m_maxR + 8, thinning by 1.4 and fading to nothing; the first is wider and brighter.
    for (int k = 0; k < 4; ++k) {
        const double p = (u - 0.11 * k) / 1.3;
        if (p < 0 || p > 1)
            continue;
        const double e = ceremonyEaseOutCubic(p);
        const double width = (k == 0 ? 3.5 : 2.4) - 1.4 * e;
        const double alpha = (k == 0 ? 0.65 : 0.42) * (1 - e);
        stampRing(e * m_maxR + 8, width, CeremonyPaletteRGB::novaRings[static_cast<std::size_t>(k)], alpha);
    }

    if (u < 0.7) {
        const double A = 0.8 * (1 - u / 0.7);
        if (A > 0.004) {
            const std::size_t count = m_model.sparkAngle.size();
            for (std::size_t i = 0; i < count; ++i) {
                const double angle = m_model.sparkAngle[i];
                const double dx = std::cos(angle);
                const double dy = std::sin(angle);
                // The head moves out at the spark's speed from 10 points; the tail trails by its
                // length but never comes closer than 10 points.
                const double head = u * m_model.sparkSpeed[i] + 10;
                const double tail = std::max(10.0, head - m_model.sparkLength[i]);
                const double hx = (m_cx + dx * head) / m_res;
                const double hy = (m_cy + dy * head) / m_res;
                const double tx = (m_cx + dx * tail) / m_res;
                const double ty = (m_cy + dy * tail) / m_res;
                // About one splat per buffer pixel of streak, brightening from 0.18 to 1 of A
                // towards the head.
                const int steps = std::max(1, floorInt((head - tail) / m_res));
                const quint32 rgb = CeremonyPaletteRGB::sparks[i % 5];
                for (int k = 0; k <= steps; ++k) {
                    const double f = double(k) / steps;
                    splat(tx + (hx - tx) * f, ty + (hy - ty) * f, rgb, A * (0.18 + 0.82 * f));
                }
                splat(hx, hy, CeremonyPaletteRGB::white, A * 0.5);
            }
        }
    }

    if (u < 0.42)
        drawCenteredGlow(230, 0.45 * (1 - u / 0.42));
    // A white wash for the first 0.16 s after detonation, from coverageOf(0.22) = 56 down to
    // nothing.
    if (u < 0.16) {
        const int coverage = coverageOf(0.22 * (1 - u / 0.16));
        if (coverage >= 1)
            washWhite(coverage);
    }
}

void CeremonyFrameRenderer::drawRain(double t)
{
    if (t >= 1.7)
        return;
    const quint32 rgb = CeremonyPaletteRGB::field[4];
    // Fourteen streaks, each at a fixed x taken from its index through a multiplicative hash, as a
    // thousandth of the width.
    for (int i = 0; i < 14; ++i) {
        const quint64 hashed = (static_cast<quint64>(i) * 2654435761ULL) & 0xFFFFFFFFULL;
        const double x = m_model.width * static_cast<double>(hashed % 1000) / 1000;
        const double phase = 0.13 * i + t * (0.55 + 0.12 * (i % 4));
        // The phase wraps at 1, so each head falls from the top to the bottom of the screen and
        // starts again.
        const double headY = m_model.height * (phase - std::floor(phase));
        const double topPx = (headY - 70) / m_res;
        const double headPx = headY / m_res;
        const double xp = x / m_res;
        const int ix = floorInt(xp - 0.5);
        const double fx = xp - 0.5 - ix;
        const int row0 = std::max(0, floorInt(topPx));
        const int row1 = std::min(m_bh - 1, floorInt(headPx));
        for (int row = row0; row <= row1; ++row) {
            // Brightness rises from 0 at the streak's top, 70 points above the head, to 0.4 at the
            // head; it is split between two columns by the fractional x.
            const double f = ((row + 0.5) - topPx) / (headPx - topPx);
            if (!(f > 0))
                continue;
            const double alpha = 0.4 * std::min(f, 1.0);
            blendAlpha(ix, row, rgb, alpha * (1 - fx));
            blendAlpha(ix + 1, row, rgb, alpha * fx);
        }
    }
}

void CeremonyFrameRenderer::blendLine(Axis axis, int index, quint32 rgb, double alpha)
{
    if (axis == Axis::column) {
        for (int y = 0; y < m_bh; ++y)
            blendAlpha(index, y, rgb, alpha);
    } else {
        for (int x = 0; x < m_bw; ++x)
            blendAlpha(x, index, rgb, alpha);
    }
}

void CeremonyFrameRenderer::drawSweepLine(Axis axis, double position, quint32 rgb, double strength)
{
    const int count = axis == Axis::column ? m_bw : m_bh;
    const int nearest = floorInt(position - 0.5);
    const double fraction = position - 0.5 - nearest;
    const double lineAlpha[4] = { strength * 0.16, strength * (1 - fraction), strength * fraction, strength * 0.16 };
    for (int i = 0; i < 4; ++i) {
        const int index = nearest - 1 + i;
        if (index >= 0 && index < count)
            blendLine(axis, index, rgb, lineAlpha[i]);
    }
}

void CeremonyFrameRenderer::drawScan(double t)
{
    double x;
    // Two sweeps left to right: the first over 1.4 s from 0.15 s, the second faster, over 0.77 s
    // from 1.85 s.
    if (t >= 0.15 && t < 1.55)
        x = m_model.width * (t - 0.15) / 1.4;
    else if (t >= 1.85 && t < 2.62)
        x = m_model.width * (t - 1.85) / 0.77;
    else
        return;
    const double xp = x / m_res;
    const double bandPx = 30 / m_res;
    // The band trails the line to its left, fading out behind it.
    const int col0 = std::max(0, floorInt(xp - bandPx));
    const int col1 = std::min(m_bw - 1, floorInt(xp));
    for (int col = col0; col <= col1; ++col) {
        // f runs from 0 at the band's trailing edge (30 points behind) to 1 at the line, so the
        // violet reaches 0.28 at the line.
        const double f = ((col + 0.5) - (xp - bandPx)) / bandPx;
        if (f > 0)
            blendLine(Axis::column, col, CeremonyPaletteRGB::violet, 0.28 * std::min(f, 1.0));
    }
    drawSweepLine(Axis::column, xp, CeremonyPaletteRGB::white, 0.75);
}

void CeremonyFrameRenderer::drawWall(double t)
{
    if (t < 0.15 || t >= 1.55)
        return;
    // The line rises from the bottom (1.0 of the height at 0.15 s) to the top at 1.55 s.
    const double yp = m_model.height * (1 - (t - 0.15) / 1.4) / m_res;
    const double bandPx = 26 / m_res;
    // The band trails the rising line below it, fading out downwards.
    const int row0 = std::max(0, floorInt(yp));
    const int row1 = std::min(m_bh - 1, floorInt(yp + bandPx));
    for (int row = row0; row <= row1; ++row) {
        const double f = ((row + 0.5) - yp) / bandPx;
        // The top row's centre can lie above the line (f < 0, when the line's fraction exceeds
        // 0.5); it then gets the full 0.32.
        blendLine(Axis::row, row, CeremonyPaletteRGB::field[2], f < 0 ? 0.32 : 0.32 * (1 - std::min(f, 1.0)));
    }
    drawSweepLine(Axis::row, yp, CeremonyPaletteRGB::mortar, 0.8);
}

void CeremonyFrameRenderer::drawSpiral(double t)
{
    if (t >= 2.4)
        return;
    const quint32 arms[3]
        = { CeremonyPaletteRGB::field[0], CeremonyPaletteRGB::field[1], CeremonyPaletteRGB::field[4] };
    for (int k = 0; k < 3; ++k) {
        // Three arms at radii of 90, 220 and 350 points, rotating at 2.6 rad/s and 2.09 rad apart.
        const double R = (90 + 130 * k) / m_res;
        const double head = 2.6 * t + 2.09 * k;
        const int steps = std::max(8, floorInt(0.55 * R));
        for (int j = 0; j <= steps; ++j) {
            const double f = double(j) / steps;
            // Each arm is an arc 0.55 rad long ending at its head, brightening from 0.105 to 0.3
            // towards the head; the splats 0.9 pixels either side add 0.4 of that.
            const double angle = head - 0.55 + 0.55 * f;
            const double alpha = 0.3 * (0.35 + 0.65 * f);
            if (!(alpha > 0.004))
                continue;
            const double dx = std::cos(angle);
            const double dy = std::sin(angle);
            splat(m_cxp + dx * R, m_cyp + dy * R, arms[k], alpha);
            splat(m_cxp + dx * (R - 0.9), m_cyp + dy * (R - 0.9), arms[k], alpha * 0.4);
            splat(m_cxp + dx * (R + 0.9), m_cyp + dy * (R + 0.9), arms[k], alpha * 0.4);
        }
    }
    drawCenteredGlow(120, 0.22);
}

double CeremonyFrameRenderer::exitBeamHeadY(double t) const
{
    // From 2.8 s the head moves, eased, from the centre up to 26 points below the top, in 0.26 s.
    const double p = std::clamp((t - 2.8) / 0.26, 0.0, 1.0);
    return m_cy + ceremonyEaseOutCubic(p) * (26 - m_cy);
}

void CeremonyFrameRenderer::drawTitleGlowAndExitBeam(double t)
{
    if (m_hasTitle && t >= 1.7) {
        // The title glow rises over 1.7–2.05 s, holds, then falls from 2.75 s to nothing at 3.05
        // s.
        double g = 1;
        if (t < 2.05)
            g = (t - 1.7) / 0.35;
        else if (t >= 2.75)
            g = 1 - (t - 2.75) / 0.3;
        if (g > 0.004)
            drawCenteredGlow(240, 0.14 * g);
    }

    if (t < 2.8)
        return;
    const double p = std::clamp((t - 2.8) / 0.26, 0.0, 1.0);
    const double headY = exitBeamHeadY(t);
    // The tail trails the head by 90 points, shrinking to 45 as the beam arrives, and never lies
    // below the centre.
    const double tailY = std::min(m_cy, headY + 90 * (1 - 0.5 * p));
    const int ix = floorInt(m_cxp - 0.5);
    const double fx = m_cxp - 0.5 - ix;
    if (headY < tailY) {
        const double headPx = headY / m_res;
        const double tailPx = tailY / m_res;
        const int row0 = std::max(0, floorInt(headPx));
        const int row1 = std::min(m_bh - 1, floorInt(tailPx));
        for (int row = row0; row <= row1; ++row) {
            const double g = std::clamp((tailPx - (row + 0.5)) / (tailPx - headPx), 0.0, 1.0);
            // g is 0 at the tail and 1 at the head, so the colour runs from (122, 120, 255) to
            // white, with 0.22 of it on the outer columns either side.
            const quint32 rgb = rgbOf(122 + 133 * g, 120 + 135 * g, 255);
            const double alpha = (1 - 0.3 * p) * 0.9 * g;
            blendAlpha(ix, row, rgb, alpha * (1 - fx));
            blendAlpha(ix + 1, row, rgb, alpha * fx);
            blendAlpha(ix - 1, row, rgb, alpha * 0.22);
            blendAlpha(ix + 2, row, rgb, alpha * 0.22);
        }
    }

    const struct {
        double delay;
        double alpha;
    } echoes[] = { { 0.024, 0.3 }, { 0.048, 0.165 }, { 0.072, 0.09075 } };
    for (const auto& echo : echoes) {
        if (t - echo.delay >= 2.8)
            splat(m_cxp, exitBeamHeadY(t - echo.delay) / m_res, CeremonyPaletteRGB::white, echo.alpha);
    }

    const double hy = headY / m_res;
    // The head: a white cross, brightest in the middle, with violet just above and below.
    splat(m_cxp, hy, CeremonyPaletteRGB::white, 0.9);
    splat(m_cxp, hy - 0.7, CeremonyPaletteRGB::white, 0.45);
    splat(m_cxp, hy + 0.7, CeremonyPaletteRGB::white, 0.45);
    splat(m_cxp - 0.9, hy, CeremonyPaletteRGB::white, 0.3);
    splat(m_cxp + 0.9, hy, CeremonyPaletteRGB::white, 0.3);
    splat(m_cxp, hy - 1.6, CeremonyPaletteRGB::violet, 0.25);
    splat(m_cxp, hy + 1.6, CeremonyPaletteRGB::violet, 0.25);
}

// ---- Title, caption and shake

QPointF CeremonyFrameRenderer::shakeOffset(double t)
{
    // Only nova, from 0.5 s until 0.85 s, with an amplitude falling linearly from 6 points. Each
    // call inside that window advances m_shakeState twice, so the offsets depend on how many times
    // it has been called, not on t alone.
    if (m_model.variant != CeremonyVariant::nova || t < 0.5 || t >= 0.85)
        return {};
    const double amplitude = 6 * (1 - (t - 0.5) / 0.35);
    const auto next = [this] {
        quint64 x = m_shakeState;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        m_shakeState = x;
        return x;
    };
    // The top 53 bits of the state, scaled to [0, 1) and then mapped to [−1, 1).
    const auto unit = [](quint64 r) { return 2 * static_cast<double>(r >> 11) * 0x1.0p-53 - 1; };
    const double q1 = unit(next());
    const double q2 = unit(next());
    return { q1 * amplitude, q2 * amplitude };
}

double CeremonyFrameRenderer::titleOpacity(double t) const
{
    // Zero without a title, before 1.7 s, and from endTime on.
    if (!m_hasTitle || t < 1.7 || t >= CeremonyGridModel::endTime)
        return 0;
    if (t < 2.0)
        return ceremonyEaseOutCubic((t - 1.7) / 0.3);
    // Fades in, eased, over 0.3 s, then shimmers between 0.94 and 1 until 2.75 s, then fades out
    // linearly over 0.3 s.
    if (t <= 2.75)
        return 0.97 + 0.03 * std::sin(5 * t);
    return std::max(0.0, 1 - (t - 2.75) / 0.3);
}

double CeremonyFrameRenderer::titleRise(double t) const
{
    if (!m_hasTitle)
        return 0;
    // −4 at 1.7 s and before, easing cubically to 0 by 2.0 s; from 2.75 s it moves to 46 over 0.3
    // s and stays there.
    if (t < 2.0) {
        const double r = 1 - std::clamp((t - 1.7) / 0.3, 0.0, 1.0);
        return -4 * r * r * r;
    }
    if (t <= 2.75)
        return 0;
    return 46 * std::min(1.0, (t - 2.75) / 0.3);
}

double CeremonyFrameRenderer::captionOpacity(double t) const
{
    // Zero outside 0.3–1.6 s, NaN included; it ramps linearly to 0.4 over 0.25 s, holds, then
    // falls to 0 over the last 0.25 s.
    if (!(t > 0.3) || !(t < 1.6))
        return 0;
    if (t < 0.55)
        return 0.4 * 4 * (t - 0.3);
    if (t > 1.35)
        return 0.4 * 4 * (1.6 - t);
    return 0.4;
}

} // namespace forvale
