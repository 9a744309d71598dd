/*
 * Builds the parts every Settings section is made of: title and caption labels from `plainLabel`
 * with the kit's fonts and colours, an on/off row whose title label is the toggle's content, a
 * padded vertical block whose layout the caller fills, and a section that puts a label above a
 * `DarkCard` holding the content. `setDimmed` adds or drops an opacity effect on any of them.
 */
#include "settings/SettingsRows.h"

#include "kit/BrandToggle.h"
#include "kit/DarkCard.h"
#include "kit/DarkSectionLabel.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace forvale::SettingsRows {

QLabel* rowTitle(const QString& text, QWidget* parent)
{
    return plainLabel(text, DarkUI::font(12.5, QFont::Medium), DarkUI::white(0.92), parent);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, DarkUI::font(10.5), DarkUI::white(0.55), parent);
    // Never cut: wrapping gives the label a height for its width, which the layouts honour up to the scroll area.
    label->setWordWrap(true);
    return label;
}

// The accessible name is the plain title, so assistive tools read the row by the same words it
// shows.
BrandToggle* toggleRow(const QString& title, bool on, QWidget* parent)
{
    auto* toggle = new BrandToggle(rowTitle(title), on, parent);
    toggle->setAccessibleName(title);
    return toggle;
}

QWidget* block(QWidget* parent, QVBoxLayout** layout, int extraLeading)
{
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    // Only the leading margin grows: an `extraLeading` of 20 gives 34 on the left and 14 on the
    // other three sides.
    column->setContentsMargins(blockPadding + extraLeading, blockPadding, blockPadding, blockPadding);
    column->setSpacing(blockSpacing);
    // `layout` may be null when the caller needs only the widget.
    if (layout)
        *layout = column;
    return widget;
}

QWidget* section(const QString& title, QWidget* content, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);
    auto* label = new DarkSectionLabel(title, widget);
    // The object names let the label and card be found by name inside a section.
    label->setObjectName(QStringLiteral("sectionLabel"));
    column->addWidget(label);
    auto* card = new DarkCard(widget);
    card->setObjectName(QStringLiteral("sectionCard"));
    card->addContent(content);
    column->addWidget(card);
    return widget;
}

void setDimmed(QWidget* widget, bool dimmed)
{
    // The cast gives null both when there is no effect and when it is another kind; dimming then
    // installs an opacity effect in its place.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!dimmed) {
        // No effect at full opacity: an effect renders its widget through an offscreen pixmap.
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // Dimming an already dimmed widget reuses its effect and just sets the opacity again.
    effect->setOpacity(0.45);
}

} // namespace forvale::SettingsRows
