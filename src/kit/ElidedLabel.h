#pragma once

#include <QLabel>

namespace forvale {

// `text` shortened with "…" to fit `width` on one line. Only the span [`spanStart`, `spanStart + spanLength`) is
// shortened (at its end, or where `spanMode` says) while the rest still fits beside an ellipsis; otherwise, or with
// an empty span, the end is cut. Widths are measured with equal digits when `tabularDigits` is set, as
// `TabularText` draws them.
QString fittedText(const QFont& font, const QString& text, qreal width, qsizetype spanStart = 0,
    qsizetype spanLength = 0, bool tabularDigits = false, Qt::TextElideMode spanMode = Qt::ElideRight);

// A single line of plain text that ends in "…" when the row is too narrow, as the panel's one-line texts do.
// `text()` keeps the whole text, and while the text is cut the tool tip shows it whole (above any tool tip of the
// label's own).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The text, with the span that is shortened first (a name inside a title; see `fittedText`).
    void setText(const QString& text, qsizetype spanStart = 0, qsizetype spanLength = 0);
    // The label's own tool tip, shown whether or not the text is cut.
    void setToolTip(const QString& toolTip);
    void setColor(const QColor& color);
    // Digits drawn at equal advances, for texts that count.
    void setTabularDigits(bool tabular);
    // Cuts the middle instead of the end (of the span, when there is one: the middle of a path keeps its folder's
    // start and the file's name), so that both the start and the end stay readable.
    void setElidesInTheMiddle(bool middle);
    // A text too wide first shrinks, down to this share of the font's size, and is cut only below that (1: never
    // shrinks).
    void setMinimumScale(qreal scale);

    // What is drawn at the current width, and in which font.
    QString shownText() const;
    QFont shownFont() const;
    bool isElided() const { return shownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshToolTip();

    qsizetype m_spanStart = 0;
    qsizetype m_spanLength = 0;
    bool m_tabularDigits = false;
    bool m_elidesInTheMiddle = false;
    qreal m_minimumScale = 1;
    QString m_ownToolTip;
};

} // namespace forvale
