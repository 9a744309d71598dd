#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace forvale {

// A button with no chrome: a text ("Erase everything") or a symbol ("xmark") in one colour, a little brighter under
// the pointer. Clicks count anywhere in its bounds.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    static PlainButton* withText(
        const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    // The symbol set at `fontSize`, centred in a `side` × `side` square.
    static PlainButton* withSymbol(
        const QString& name, qreal fontSize, int side, const QColor& color, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbol; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    explicit PlainButton(QWidget* parent);

    QString m_symbol;
    qreal m_symbolSize = 0;
    int m_side = 0;
    QColor m_color;
    bool m_hovering = false;
};

} // namespace forvale
