#pragma once

#include <QLabel>

namespace forvale {

// A section caption: the text exactly as given (callers pass upper-case captions), plain text.
class DarkSectionLabel : public QLabel {
    Q_OBJECT
public:
    explicit DarkSectionLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace forvale
