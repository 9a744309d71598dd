#pragma once

#include "ceremony/CeremonyGridModel.h"

#include <QImage>
#include <QPointF>

#include <array>
#include <vector>

namespace forvale {

// Draws the frames of one screen's native ceremony into a small premultiplied RGBA buffer (bytes R, G, B, A; rows
// top to bottom; `QImage::Format_RGBA8888_Premultiplied`), a few points per pixel, which the layer view scales up
// to the screen. Every frame is drawn from scratch for a time t, so frames can be skipped or repeated; only the
// supernova's shake keeps a generator of its own. Built on the preparation queue, then used on one thread only.
// All drawing is integer blending on buffers made at construction; every write stays inside the buffer.
class CeremonyFrameRenderer {
public:
    explicit CeremonyFrameRenderer(CeremonyGridModel model);
    CeremonyFrameRenderer(const CeremonyFrameRenderer&) = delete;
    CeremonyFrameRenderer& operator=(const CeremonyFrameRenderer&) = delete;

    // Redraws the whole buffer for t seconds after the play began.
    void fillField(double t);
    // Redraws the buffer for t with the plate alone, as `fadeFigure(0)` after `fillField(t)` leaves it.
    void fillPlate(double t);
    // Fades what the last `fillField` drew over its plate to `opacity` (0 to 1), the plate left as it was: the
    // figure at that opacity over the same plate. At 0 the buffer holds the plate alone.
    void fadeFigure(double opacity);

    // What the layer view reads once per frame, after `fillField`, in this order.
    // Offset of all layers in points, y growing downwards; advances the shake's generator while it shakes.
    QPointF shakeOffset(double t);
    double titleOpacity(double t) const;
    double titleRise(double t) const; // points, positive is up
    double captionOpacity(double t) const;

    // The user's choice to black out the screen: the plate behind the dots becomes fully black, on the same
    // timeline as the translucent one that dims the desktop otherwise (as the ceremony page draws it).
    void setBlackout(bool blackout) { m_blackout = blackout; }
    bool isBlackout() const { return m_blackout; }
    // How dark the plate is at t, 0 to 1.
    double plateAlpha(double t) const;
    // The plate's coverage (0 to 255) once it is at its darkest, from its first moments to the end of its fade-in.
    static int fullPlateCoverage(bool blackout);

    const CeremonyGridModel& model() const { return m_model; }
    // Puts another title card in the model's place (none: a null image), as if the model had been built with it.
    void setTitle(const CeremonyGridModel::TextImage& title);
    int bufferWidth() const { return m_bw; }
    int bufferHeight() const { return m_bh; }
    double bufferScale() const { return m_res; } // points per buffer pixel
    int spriteSize() const { return m_spriteK; }
    bool hasTitle() const { return m_hasTitle; }

    // The buffer's premultiplied RGBA bytes, row after row (no copy); valid while the renderer lives, and they change
    // with the next `fillField`.
    const quint8* fieldBytes() const { return m_pixels.data(); }
    // One pixel as R | G << 8 | B << 16 | A << 24; transparent outside the buffer.
    quint32 pixel(int x, int y) const;

    // The blend every drawing uses: colour `rgb` (0xRRGGBB) over the premultiplied pixel `rgba` (as `pixel`) at
    // integer coverage 0 to 255.
    static quint32 blendPixel(quint32 rgba, quint32 rgb, int coverage);
    // A K × K coverage mask: a soft disc of `radius` pixels with a halo of strength `halo`, centred in the square.
    static std::vector<quint8> dotMask(int K, double radius, double halo);

private:
    enum Mask { maskBack, maskSmall, maskSmallOver, maskBig, maskBigOver, maskFlash, maskCount };

    void blendAt(int x, int y, quint32 rgb, int coverage);
    // Alpha 0 to 1 becomes coverage: above 254 counts as 255, below 2 draws nothing.
    void blendAlpha(int x, int y, quint32 rgb, double alpha);
    void stamp(Mask mask, int sx, int sy, quint32 rgb, double alpha);
    void splat(double x, double y, quint32 rgb, double alpha);
    void stampRing(double radius, double width, quint32 rgb, double alpha);
    void drawCenteredGlow(double radius, double centerAlpha);
    enum class Axis { column, row };
    // Blends a whole column or row.
    void blendLine(Axis axis, int index, quint32 rgb, double alpha);
    // A line sweeping across at `position` (pixels along the axis): its two nearest columns or rows share `strength`
    // by distance, with a faint one (0.16 of it) on either side.
    void drawSweepLine(Axis axis, double position, quint32 rgb, double strength);
    void washWhite(int coverage);

    void drawChargeUp(double t);
    void drawBackground(double t);
    void drawField(double t);
    void drawNova(double t);
    void drawRain(double t);
    void drawScan(double t);
    void drawWall(double t);
    void drawSpiral(double t);
    void drawTitleGlowAndExitBeam(double t);
    double exitBeamHeadY(double t) const;

    CeremonyGridModel m_model;
    int m_bw = 8;
    int m_bh = 8;
    double m_res = 3;
    double m_cx = 0;
    double m_cy = 0;
    double m_cxp = 0;
    double m_cyp = 0;
    double m_maxR = 0;
    int m_centerPxX = 0;
    int m_centerPxY = 0;
    bool m_hasTitle = false;
    int m_spriteK = 5;
    bool m_blackout = false;

    std::vector<quint8> m_pixels; // bw × bh × 4
    quint8 m_plate = 0; // the last frame's plate coverage
    std::array<std::vector<quint8>, maskCount> m_masks;
    // Each mask as 16-bit lanes, a pixel's value + 1 four times over (0 where the mask draws nothing), in rows of
    // `m_laneWidth` pixels (the sprite's width made even): what `stamp` blends two pixels at a time with.
    std::array<std::vector<quint16>, maskCount> m_maskLanes;
    int m_laneWidth = 6;
    std::vector<qint32> m_fieldSprX, m_fieldSprY;
    std::vector<qint32> m_backSprX, m_backSprY;
    std::vector<float> m_dist; // distance of each pixel centre from the centre, in pixels
    std::array<quint32, 5> m_flashPalette {};
    quint64 m_shakeState = 0x243F6A8885A308D3ULL;
};

} // namespace forvale
