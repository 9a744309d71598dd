#pragma once

#include <QProxyStyle>

class QApplication;

namespace forvale {

// The application's style with its tool tips in the kit's dark look, as the capsule's own tip is drawn: a near-black
// rounded card with a faint light edge and light text. Qt's tips, in the style and palette it starts with, are light
// boxes. Everything else is the style the application had.
class DarkToolTipStyle final : public QProxyStyle {
public:
    static constexpr qreal cornerRadius = 7;

    DarkToolTipStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override;
};

// Gives the application `DarkToolTipStyle` and the tips' dark palette and UI font; before its first window.
void useDarkToolTips(QApplication& application);

} // namespace forvale
