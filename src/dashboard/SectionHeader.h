#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace forvale {

// The small capitalised heading at the top of a dashboard card, and of a stat tile: 11 semibold, letter spacing
// 1.3, white 0.6. The text is shown in capitals, as plain text, on as much width as it needs.
class SectionHeader : public QLabel {
    Q_OBJECT
public:
    explicit SectionHeader(const QString& text, QWidget* parent = nullptr);

    static QFont headerFont();
    static QColor headerColor();
    // The text as shown: in capitals.
    static QString shownText(const QString& text);
};

} // namespace forvale
