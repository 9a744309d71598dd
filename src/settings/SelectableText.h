#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

namespace forvale {

// Plain text the user can select and copy, by mouse or keyboard, wrapped at the widget's width, anywhere inside a
// word when a word (a path) is wider than a line, and always as tall as its lines: nothing is ever cut.
class SelectableText final : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace forvale
