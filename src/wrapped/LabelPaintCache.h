#pragma once

#include "kit/SurfaceCache.h"

#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace forvale {

// Keeps what a label draws in a pixmap, so that the dots drifting under a recap page repaint a label by copying the
// few pixels they touch, not by laying out and drawing its text again many times a second. The label is painted
// anew when anything it draws from changes: its text, shown text and font (an eliding label's), size, palette,
// resolution or enabled state; the frame that finds it changed is painted as before, and the pixmap is filled
// right after it.
class LabelPaintCache final : public QObject {
    Q_OBJECT
public:
    // Caches every label inside `root` (and `root` itself when it is one); each label gets its own cache, parented to
    // it. A label already cached is left as it is.
    static void cacheLabels(QWidget* root);
    static LabelPaintCache* of(const QLabel* label);

    // How many times the label was painted into its pixmap.
    int paintCount() const { return m_surface.paintCount(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LabelPaintCache(QLabel* label);
    struct Look {
        QString text;
        QString shownText;
        QFont font;
        qint64 palette = 0;
        qint64 pixmap = 0;
        QSize size;
        qreal devicePixelRatio = 1;
        bool enabled = true;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void fill();

    QLabel* m_label;
    Look m_look;
    SurfaceCache m_surface;
    bool m_rendering = false;
    bool m_fillPending = false;
};

} // namespace forvale
