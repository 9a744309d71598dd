#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace forvale {

class BrandToggle;

// The pieces every section of the Settings window is built from.
namespace SettingsRows {

inline constexpr int blockPadding = 14;
inline constexpr int blockSpacing = 8;
inline constexpr int sectionSpacing = 8; // between a section's label and its card

// A row's title: 12.5 medium, white 0.92.
QLabel* rowTitle(const QString& text, QWidget* parent = nullptr);
// The explanatory text under a row: 10.5 regular, white 0.55, wrapped onto as many lines as it needs.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// An on/off row titled `title`: a click anywhere on it flips the value.
BrandToggle* toggleRow(const QString& title, bool on, QWidget* parent = nullptr);

// A block of rows inside a card: leading-aligned, 8 apart, padded 14 on every side. `extraLeading` indents it.
QWidget* block(QWidget* parent, QVBoxLayout** layout, int extraLeading = 0);

// One section: the upper-case label and, 8 below it, the card holding `content`.
QWidget* section(const QString& title, QWidget* content, QWidget* parent = nullptr);

// Dims a block that cannot be used (0.45) and gives it back its full opacity.
void setDimmed(QWidget* widget, bool dimmed);

} // namespace SettingsRows
} // namespace forvale
