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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace forvale
