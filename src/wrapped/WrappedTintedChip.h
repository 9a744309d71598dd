#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace forvale {

// A small capsule label in a tint: the text in white 0.92, the capsule filled with the tint at 0.12 and outlined
// inside with it at 0.25.
class WrappedTintedChip : public QWidget {
    Q_OBJECT
public:
    WrappedTintedChip(QString text, QColor tint, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_tint;
};

} // namespace forvale
