#pragma once

#include "kit/SurfaceCache.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace forvale {

// `text` wrapped at `width` in `font` and cut to at most `maxLines` lines, the last one ending in an ellipsis when more
// was left; each line without the spaces it broke at. With `tabularDigits`, lines are measured as `TabularText` draws
// them, every digit as wide as the widest.
QStringList linesCutTo(const QString& text, const QFont& font, qreal width, int maxLines, bool tabularDigits = false);

// Text in one font and colour, wrapped at the widget's width and cut to at most `maxLines` lines (the last one ends
// in an ellipsis when more was left), always as tall as its lines. Drawn as plain text, so an application's name is
// shown exactly as given (an application's name, a note).
class LineLimitedLabel final : public QWidget {
    Q_OBJECT
public:
    LineLimitedLabel(
        const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    int maxLines() const { return m_maxLines; }
    // The lines shown at a width, after wrapping and cutting.
    QStringList linesAt(qreal width) const;
    // The baseline of the first line, from the top.
    qreal firstBaseline() const;
    qreal lineHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines;
    // The lines drawn once per size: wrapping and drawing them again costs far more than copying their pixels when
    // something moving behind them repaints them.
    SurfaceCache m_surface;
};

} // namespace forvale
