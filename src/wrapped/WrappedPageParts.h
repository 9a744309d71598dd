#pragma once

#include "kit/SurfaceCache.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QString>
#include <QMargins>
#include <QWidget>

class QLabel;

namespace forvale {

class GlassBarFill;
class LineLimitedLabel;

// A line of text filled with a gradient across it: top to bottom, or leading to trailing edge.
class GradientText : public QWidget {
    Q_OBJECT
public:
    GradientText(
        QString text, QFont font, QColor from, QColor to, Qt::Orientation direction, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_from;
    QColor m_to;
    Qt::Orientation m_direction;
};

// A skill's bar on the recap: the glass track across the width and the fill in the skill's colour, as long as the
// hours are against the largest hours of the list, never shorter than 24.
class WrappedSkillBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 28;
    static constexpr qreal minimumFill = 24;
    static constexpr qreal cornerRadius = 11;

    WrappedSkillBar(const QColor& color, double hours, double maxHours, QWidget* parent = nullptr);

    static qreal fillWidth(qreal width, double hours, double maxHours);
    QWidget* fill() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_track;
    GlassBarFill* m_fill;
    double m_hours;
    double m_maxHours;
};

// A capsule chip of the persona page: a line of text that shrinks to 80 % before it is cut, on the tint at 0.10 with
// an inner outline at 0.22; as wide as it is given.
class PersonaFactChip : public QWidget {
    Q_OBJECT
public:
    PersonaFactChip(QString text, QColor tint, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_tint;
};

// A round badge with a symbol in a tint, on the tint at 0.16; 34 × 34.
class SymbolBadge : public QWidget {
    Q_OBJECT
public:
    SymbolBadge(QString symbol, QColor tint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(34, 34); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_tint;
};

// A milestone's disc: the hours as a whole number over the word "hours", on glass with a violet ring and glow. The
// glow takes no room: the widget reaches past the disc by `glowReach()` (its overhang).
class MilestoneDisc : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal discSize = 78;
    static constexpr qreal glowRadius = 10;
    static QMargins glowReach();
    explicit MilestoneDisc(int hours, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_hours;
};

// A highlighted note of the notes page: the skill's dot, name and day over the note in quotes (two lines at most),
// on a rounded card in the skill's colour.
class NoteHighlightCard : public QWidget {
    Q_OBJECT
public:
    NoteHighlightCard(const QColor& color, const QString& skillName, const QString& day, const QString& note,
        QWidget* parent = nullptr);
    LineLimitedLabel* noteLabel() const { return m_note; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    LineLimitedLabel* m_note;
    // Drawn once per size and place of the dot: the dots drifting behind the page repaint parts of the card many
    // times a second.
    SurfaceCache m_surface;
    QRect m_paintedDot;
};

} // namespace forvale
