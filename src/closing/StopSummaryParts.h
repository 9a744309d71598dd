#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace forvale {

// The small pieces of the stop card, each one painted widget.

// A row of `count` filled circles of one size and colour (the skill's dot, the hour dots).
class DotRow final : public QWidget {
    Q_OBJECT
public:
    DotRow(int count, int diameter, int spacing, const QColor& color, QWidget* parent = nullptr);
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_diameter;
    int m_spacing;
    QColor m_color;
};

// The hour dot being filled, 11 × 11.
class PartialDot final : public QWidget {
    Q_OBJECT
public:
    PartialDot(double fraction, const QColor& color, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_color;
};

// One line of plain text whose digits all take the same room, so a count does not shift as it changes.
class TabularLabel final : public QWidget {
    Q_OBJECT
public:
    TabularLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

// A symbol set in text of a design size.
class SymbolIcon final : public QWidget {
    Q_OBJECT
public:
    SymbolIcon(
        const QString& symbol, qreal fontSize, QFont::Weight weight, const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_fontSize;
    QFont::Weight m_weight;
    QColor m_color;
};

} // namespace forvale
