#pragma once

#include <QWidget>

namespace forvale {

// The empty track of a bar, filling the widget.
class GlassBarTrack : public QWidget {
    Q_OBJECT
public:
    explicit GlassBarTrack(qreal cornerRadius = 7, QWidget* parent = nullptr);
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
};

} // namespace forvale
