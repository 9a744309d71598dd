#pragma once

#include <QRect>
#include <QWidget>

namespace forvale {

// One screen's overlay: a borderless, fully transparent window over the whole screen, above everything, on every
// desktop, that never takes focus and lets every click through to what lies beneath. It shows one content view.
class CeremonyOverlayWindow final : public QWidget {
public:
    // Takes ownership of `content` and fills the window with it.
    CeremonyOverlayWindow(const QRect& screenFrame, QWidget* content);

    QWidget* content() const { return m_content; }
    // Shows `content` instead of the present content, which goes. Takes ownership.
    void setContent(QWidget* content);
    // Makes the window on the display and its drawing surface now, without showing anything: the first show of a
    // window otherwise spends tens of milliseconds on round trips to a busy display before its first frame. The
    // surface is written clear and sent to the display once, so it stays in memory (about 5 MB at 1440 × 900).
    void createAhead();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace forvale
