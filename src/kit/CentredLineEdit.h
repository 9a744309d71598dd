#pragma once

#include <QLineEdit>

namespace forvale {

// A line edit whose text is centred and whose example text stays visible while it is empty, focused or not. Qt
// hides the example text of a centred line edit as soon as it takes focus, which would leave a field focused at
// once showing nothing but the cursor.
class CentredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CentredLineEdit(const QString& text = {}, QWidget* parent = nullptr);

    // Whether the example text is drawn now.
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
