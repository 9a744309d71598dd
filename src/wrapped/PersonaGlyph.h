#pragma once

#include <QImage>
#include <QMargins>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace forvale {

// The persona's round badge: its artwork clipped to a circle or, without artwork, its two-colour gradient under a
// faint 7 × 7 dot texture (lit as far as the hours go) with the persona's pictogram. Before a persona exists it is
// the same gradient and texture with the unfinished figure: five session dots joined by lines and two day dots, lit
// as far as the user has come. A thin white ring inside the edge and a glow of the start colour around it.
struct PersonaGlyphLook {
    std::optional<QString> name; // none while no persona exists
    quint32 startHex = 0x7A78FF;
    quint32 endHex = 0x40C8E0;
    int dotCount = 0;
    int sessionCount = 0;
    int activeDays = 0;
};

class PersonaGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal glyphSize = 146;
    static constexpr qreal glowRadius = 18;
    // Above and below the frame, in the page's layout.
    static constexpr int padding = 2;
    // How far the glow reaches past the frame: the widget's size is the frame grown by it, and its place in a layout
    // (an `OverhangItem`) the frame with its padding.
    static QMargins glowReach();

    // The artwork of a persona name, looked up once per name for the process (misses included).
    static std::optional<QImage> artwork(const QString& name);
    // How many names were looked up so far.
    static int artworkLookups();
    // The pictogram of a persona name ("hammer.fill" for any name it does not know).
    static QString symbol(const QString& name);

    // The texture's lit dots and the unfinished figure, on a canvas of `size` (units of a hundredth of its smaller
    // side).
    static void drawHourTexture(QPainter& painter, const QSizeF& size, int dotCount);
    static void drawUnfinished(QPainter& painter, const QSizeF& size, int sessionCount, int activeDays);
    // The whole glyph in `rect` (146 × 146 in the page), without its glow.
    static void paintGlyph(QPainter& painter, const QRectF& rect, const PersonaGlyphLook& look);

    explicit PersonaGlyph(PersonaGlyphLook look, QWidget* parent = nullptr);

    const PersonaGlyphLook& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PersonaGlyphLook m_look;
};

} // namespace forvale
