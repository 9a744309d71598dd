#pragma once

#include <QPointer>
#include <QWidget>

namespace forvale {

// The glass strip along a window's top edge: a fixed height, optional content filling its width, the glass band
// behind it and a divider along its bottom. Placed first in the window's vertical layout; the content below starts
// under it.
class DarkTopStrip : public QWidget {
    Q_OBJECT
public:
    explicit DarkTopStrip(qreal height, QWidget* content = nullptr, QWidget* parent = nullptr);

    qreal stripHeight() const { return m_height; }
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_height;
    QPointer<QWidget> m_content;
};

} // namespace forvale
