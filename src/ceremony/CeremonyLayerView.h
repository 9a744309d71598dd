#pragma once

#include "ceremony/CeremonyFieldScaler.h"
#include "ceremony/CeremonyGridModel.h"

#include <QDateTime>
#include <QPointF>
#include <QTimer>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class QPainter;

namespace forvale {

class CeremonyFrameRenderer;
class Clock;
class WindowFrames;

// The content of one native-ceremony overlay: the renderer's coarse buffer scaled up smoothly over the screen, with
// the title card at the centre and the caption near the bottom as layers of their own, all shaken together. Frames
// follow the wall clock since the play began (a view shown late starts mid-ceremony), at most 75 a second, at the
// ceremony's time `speed` times as fast as the clock's; at the ceremony's end the layers hide and drawing stops. It
// never closes its window: the controller does.
class CeremonyLayerView final : public QWidget {
public:
    // What the three layers show now.
    struct Layers {
        bool visible = false; // false before the first frame and after the end
        QPointF shake; // offset of all layers in points, y downwards
        double titleOpacity = 0;
        QPointF titleCentre;
        double captionOpacity = 0;
        QPointF captionCentre;
        double opacity = 1; // of everything
        double figure = 1; // of the figure over the plate, below 1 while it fades out
    };

    CeremonyLayerView(std::unique_ptr<CeremonyFrameRenderer> renderer, const Clock& clock, QDateTime start,
        double speed = 1, QWidget* parent = nullptr);
    ~CeremonyLayerView() override;

    // One refresh of the display: draws a frame unless the last one is less than 1/75 s old.
    void step();
    // Fades the figure (dots, effects, title and caption) out over `duration` from `from` (by the clock), the plate
    // kept at its level on the play's timeline until the ceremony's end: a page taking over draws the figure alone.
    void fadeFigureOut(const QDateTime& from, std::chrono::milliseconds duration);

    const Layers& layers() const { return m_layers; }
    bool isFinished() const { return m_finished; }
    bool isRunning() const { return m_timer.isActive(); }
    int framesDrawn() const { return m_framesDrawn; }
    double lastFrameTime() const { return m_lastFrameT; } // the ceremony's seconds since the play began
    const CeremonyFrameRenderer& renderer() const { return *m_renderer; }
    // Another title card from now on (the renderer's `setTitle`).
    void setTitle(const CeremonyGridModel::TextImage& title);
    // Draws its frames into `frames`, its window's pixels, and puts them on screen itself, instead of through Qt's
    // painting: what a frame changed, the same pixels. Shown, it puts its window on the display itself, the whole
    // first frame right behind. The frames hold the display's pixels, on a scaled screen more than the view's points.
    // Null, or frames of another size: Qt paints it. Not owned; must outlive the view's drawing, as its window does.
    void drawThrough(WindowFrames* frames);
    bool drawsItself() const { return m_frames != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double elapsed() const;
    void render(double t);
    // Asks to repaint what the frame just rendered changed since the one shown.
    void updateChanged();
    // The view's size in the display's pixels.
    QSize pixelSize() const;
    // Draws the layers over `pixels` (the display's, from the view's corner), the field put down in place of what was
    // there. `exact`: the painter may write each of those pixels and no clip of its own holds it to fewer, so the
    // field is scaled straight into its image.
    void paintLayers(QPainter& painter, const QRegion& pixels, bool exact);
    // Draws `pixels` into the frames and puts them on screen.
    void present(const QRegion& pixels);
    // The frames are there and fit the view.
    bool framesFit() const;
    // Asks Qt to repaint `pixels`, or draws and puts them itself.
    void repaintArea(const QRegion& pixels);

    std::unique_ptr<CeremonyFrameRenderer> m_renderer;
    const Clock& m_clock;
    QDateTime m_start;
    double m_speed = 1;
    QTimer m_timer;
    QDateTime m_lastFrameAt; // when the last frame was drawn, by the clock
    double m_lastFrameT = 0;
    int m_framesDrawn = 0;
    bool m_finished = false;
    QDateTime m_fadeFrom; // invalid: no fade
    std::chrono::milliseconds m_fadeDuration { 0 };
    Layers m_layers;
    CeremonyFieldScaler m_scaler;
    // What the window shows now, to repaint only what a frame changes.
    Layers m_shown;
    std::vector<quint8> m_shownField;
    QSize m_shownSize;
    bool m_titleChanged = false;
    WindowFrames* m_frames = nullptr;
};

} // namespace forvale
