#pragma once

#include "platform/WindowFrames.h"

#include <QRect>
#include <QWidget>

#include <memory>

namespace forvale {

class CeremonyLayerView;
class TimedOverlayView;

// One screen's overlay: a borderless, fully transparent window over the whole screen, above everything, on every
// desktop, that never takes focus and lets every click through to what lies beneath. It shows one content view.
class CeremonyOverlayWindow final : public QWidget {
public:
    // Takes ownership of `content` and fills the window with it.
    CeremonyOverlayWindow(const QRect& screenFrame, QWidget* content);
    ~CeremonyOverlayWindow() override;

    QWidget* content() const { return m_content; }
    // Shows `content` instead of the present content, which goes. Takes ownership.
    void setContent(QWidget* content);
    // The same for the native ceremony's layers, which put their frames on screen themselves through the window's
    // frames when it has them: Qt then paints nothing of the window, not even when the display first shows it.
    void setLayers(CeremonyLayerView* layers);
    // The same for the collapse ripple and the fade.
    void setTimedContent(TimedOverlayView* view);
    // Makes the window on the display and its drawing surface now, without showing anything: the first show of a
    // window otherwise spends tens of milliseconds on round trips to a busy display before its first frame. The
    // surface is the frames `makeFrames` makes for the window, else Qt's, written clear and sent to the display once;
    // either stays in memory (about 5 MB at 1440 × 900). A window with frames then stands by, up out of sight
    // (`WindowFrames::standBy`), while Qt holds it hidden.
    void createAhead(const WindowFramesFactory& makeFrames = {});
    // The pixels the display reads itself, made ahead; null: Qt paints the window.
    WindowFrames* frames() const { return m_frames.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The content puts its frames on screen itself from now on: Qt's painting of the window is held back.
    void contentDrawsItself();

    QWidget* m_content;
    std::unique_ptr<WindowFrames> m_frames;
    bool m_contentDrawsItself = false;
};

} // namespace forvale
