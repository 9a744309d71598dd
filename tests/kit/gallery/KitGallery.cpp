// Every element of the dark UI kit on one window, to look at under a real display.

#include "kit/CeremonyFonts.h"
#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkCard.h"
#include "kit/DarkDivider.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkSectionLabel.h"
#include "kit/DarkTopStrip.h"
#include "kit/DarkUI.h"
#include "kit/DarkWindowGlass.h"
#include "tracking/ForvaleCopy.h"
#include "kit/GlassBackground.h"
#include "kit/GlassBarFill.h"
#include "kit/GlassBarTrack.h"
#include "kit/GlassDot.h"
#include "kit/Spring.h"
#include "kit/StepChip.h"
#include "kit/Surfaces.h"
#include "kit/Symbols.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Eight colours indexed by position. bars() uses indices 0 to 3, springs() uses 0 to 3, and the
// dot wall uses (i / 4) % 8, which keeps every index within the eight.
const quint32 skillColours[] = { 0x7A78FF, 0x30D158, 0xFF9F0A, 0xBF5AF2, 0x40C8E0, 0xFF6482, 0xFFD60A, 0x8E8E93 };

// A widget that draws with a painter function.
class Canvas : public QWidget {
public:
    // The fixed size fixes the rectangle that each paint hands to the draw function, so the
    // function can lay out in absolute pixels.
    Canvas(QSize size, std::function<void(QPainter&, const QRect&)> draw, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_draw(std::move(draw))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The whole widget rectangle goes to the draw function on every paint; nothing is cached
        // between paints.
        m_draw(painter, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> m_draw;
};

// Plain-text format keeps values from being read as rich text. The colour is set through the
// WindowText palette role at the given white opacity.
QLabel* text(const QString& value, qreal size = 12, qreal opacity = 0.8, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DarkUI::font(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, DarkUI::white(opacity));
    label->setPalette(pal);
    return label;
}

// A section: caption above a padded card holding `content`.
QWidget* section(const QString& caption, QLayout* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* label = new DarkSectionLabel(caption);
    label->setContentsMargins(4, 0, 0, 0);
    column->addWidget(label);
    auto* card = new DarkCard;
    auto* inner = new QWidget;
    // The layout goes into a plain widget because the card takes a widget. The content margins
    // then pad it inside the card.
    inner->setLayout(content);
    content->setContentsMargins(14, 12, 14, 12);
    card->addContent(inner);
    column->addWidget(card);
    // The stretch keeps the label and card at the top when a taller neighbour in the same grid row
    // makes the cell taller.
    column->addStretch(1);
    return box;
}

QLayout* row(std::initializer_list<QWidget*> widgets, int spacing = 8)
{
    // The trailing stretch packs the widgets to the left rather than spreading them across the
    // width.
    auto* layout = new QHBoxLayout;
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

QWidget* buttons()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Row 0 of the grid holds the enabled buttons and row 1 the same buttons disabled, with one
    // column per style.
    const std::pair<DarkButtonStyle, QString> styles[] = {
        { DarkButtonStyle::Primary, QStringLiteral("Start building") },
        { DarkButtonStyle::Secondary, QStringLiteral("Not now") },
        { DarkButtonStyle::Danger, QStringLiteral("Erase everything") },
    };
    int column = 0;
    for (const auto& [style, label] : styles) {
        grid->addWidget(new DarkButton(style, label), 0, column, Qt::AlignLeft);
        auto* disabled = new DarkButton(style, label);
        disabled->setEnabled(false);
        grid->addWidget(disabled, 1, column, Qt::AlignLeft);
        ++column;
    }
    // Column 3 holds no button, so its stretch takes the spare width and keeps the buttons at
    // their natural size.
    grid->setColumnStretch(3, 1);
    return section(QStringLiteral("BUTTONS \u00B7 ENABLED, DISABLED"), grid);
}

QWidget* steps()
{
    auto* minus = new StepChip(QStringLiteral("\u22125"));
    auto* plus = new StepChip(QStringLiteral("+5"));
    auto* wide = new StepChip(QStringLiteral("+120"));
    auto* off = new StepChip(QStringLiteral("+5"));
    off->setEnabled(false);
    auto* minutes = text(QStringLiteral("25 min"), 13, 0.9, QFont::DemiBold);
    // Parses the number before the first space and lowers it by 5, never below 5: "25 min" becomes
    // "20 min", and "5 min" stays "5 min".
    QObject::connect(minus, &QAbstractButton::clicked, minutes, [minutes] {
        minutes->setText(QString::number(std::max(5, minutes->text().split(u' ').first().toInt() - 5)) + u" min"_s);
    });
    // Raising has no upper bound.
    QObject::connect(plus, &QAbstractButton::clicked, minutes,
        [minutes] { minutes->setText(QString::number(minutes->text().split(u' ').first().toInt() + 5) + u" min"_s); });
    auto* picker = new DarkMenuPicker(QStringLiteral("Design"));
    for (const QString& name :
        { QStringLiteral("Design"), QStringLiteral("Deep work"), QStringLiteral("R&D"), QStringLiteral("Writing") })
        picker->addItem(name, [picker, name] { picker->setTitle(name); });
    auto* narrow = new DarkMenuPicker(QStringLiteral("A very long mode name that is cut"));
    // The fixed 150 px width is narrower than the long title, so the picker shows how a title is
    // cut.
    narrow->setFixedWidth(150);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->addLayout(row({ minus, minutes, plus, wide, off }));
    column->addLayout(row({ picker, narrow }));
    return section(QStringLiteral("STEP CHIPS \u00B7 MENU PICKER"), column);
}

QWidget* fields()
{
    auto* plain = new QLineEdit;
    plain->setPlaceholderText(QStringLiteral("What did you get done?"));
    auto* plainWell = new DarkFieldWell(plain);
    auto* focused = new QLineEdit(QStringLiteral("Focused, kit accent"));
    auto* focusedWell = new DarkFieldWell(focused, 40);
    auto* skill = new QLineEdit(QStringLiteral("Focused, skill colour ring"));
    auto* skillWell = new DarkFieldWell(skill, 44, colorFromHexRGB(0x30D158));
    auto* notes = new QPlainTextEdit(QStringLiteral("A longer note\nover two lines"));
    auto* notesWell = new DarkFieldWell(notes, 64);
    notesWell->setFixedHeight(72);
    // Show both focus looks at once: the wells take the state directly.
    QTimer::singleShot(0, focusedWell, [focusedWell, skillWell] {
        focusedWell->setFocused(true);
        skillWell->setFocused(true);
    });
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    column->addWidget(plainWell);
    column->addWidget(focusedWell);
    column->addWidget(skillWell);
    column->addWidget(notesWell);
    return section(QStringLiteral("FIELD WELLS \u00B7 36, 40, 44, NOTES"), column);
}

QWidget* chips()
{
    auto* canvas = new Canvas(QSize(460, 40), [](QPainter& p, const QRect&) {
        struct Chip {
            QString label;
            std::optional<QColor> tint;
            bool hovering;
        };
        const Chip list[] = {
            { QStringLiteral("Plain"), std::nullopt, false },
            { QStringLiteral("Hovered"), std::nullopt, true },
            { QStringLiteral("Design"), colorFromHexRGB(0xBF5AF2), false },
            { QStringLiteral("Design, hovered"), colorFromHexRGB(0xBF5AF2), true },
        };
        qreal x = 0;
        p.setFont(DarkUI::font(12, QFont::Medium));
        for (const Chip& chip : list) {
            // A chip is its label's width plus 28, and the next chip starts 10 further on. A 60 px
            // label gives an 88 px chip and moves x by 98.
            const qreal width = p.fontMetrics().horizontalAdvance(chip.label) + 28;
            const QRectF rect(x, 6, width, 28);
            paintGlassChipBackground(p, rect, chip.tint, chip.hovering);
            p.setPen(DarkUI::white(0.85));
            p.drawText(rect, Qt::AlignCenter, chip.label);
            x += width + 10;
        }
    });
    auto* column = new QVBoxLayout;
    column->addWidget(canvas);
    return section(QStringLiteral("CHIP BACKGROUNDS"), column);
}

QWidget* bars()
{
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(12);
    const double fractions[] = { 0.85, 0.55, 0.3, 0.12 };
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(text(QStringList { u"Design"_s, u"Writing"_s, u"Research"_s, u"Ops"_s }[i], 12, 0.75), i, 0);
        auto* track = new GlassBarTrack;
        track->setFixedSize(230, 14);
        // The fill is a child of the track, so its geometry is in track coordinates. For 0.85 it
        // is int(230 × 0.85) = 195 px of the 230 px track.
        auto* fill = new GlassBarFill(colorFromHexRGB(skillColours[i]), 7, track);
        fill->setGeometry(0, 0, int(230 * fractions[i]), 14);
        grid->addWidget(track, i, 1);
    }
    // Vertical bars, as the recap draws them.
    auto* columns = new Canvas(QSize(200, 90), [](QPainter& p, const QRect& r) {
        const double heights[] = { 0.3, 0.6, 0.45, 0.9, 0.7, 0.2, 0.5 };
        for (int i = 0; i < 7; ++i) {
            // Slots are 28 apart and 16 wide, starting at 4. The seventh (i = 6) spans 172 to 188
            // inside the 200 px canvas.
            const QRectF slot(i * 28 + 4, 4, 16, r.height() - 8);
            paintGlassBarTrack(p, slot, 6);
            // Each fill rises from the slot's bottom. With an 82 px slot, 0.9 gives a 73.8 px
            // fill.
            const qreal h = slot.height() * heights[i];
            paintGlassBarFill(
                p, QRectF(slot.left(), slot.bottom() - h, slot.width(), h), colorFromHexRGB(skillColours[i]), 6);
        }
    });
    // The vertical bars span all four rows of column 2, beside the horizontal bars.
    grid->addWidget(columns, 0, 2, 4, 1);
    return section(QStringLiteral("BAR TRACK AND FILL"), grid);
}

QWidget* dots()
{
    auto* widgets = new QHBoxLayout;
    widgets->setSpacing(6);
    // Eight filled dots, one per colour, then four empty white ones.
    for (int i = 0; i < 8; ++i) {
        auto* dot = new GlassDot(colorFromHexRGB(skillColours[i]), true);
        dot->setFixedSize(22, 22);
        widgets->addWidget(dot);
    }
    for (int i = 0; i < 4; ++i) {
        auto* dot = new GlassDot(Qt::white, false);
        dot->setFixedSize(22, 22);
        widgets->addWidget(dot);
    }
    widgets->addStretch(1);
    auto* wall = new Canvas(QSize(460, 64), [](QPainter& p, const QRect&) {
        for (int i = 0; i < 40; ++i) {
            // Twenty dots to a row, 22.5 apart. Dot 19 is centred at x 437.5, and dots 20 to 39
            // sit 28 lower, at y 42.
            const QPointF center(10 + (i % 20) * 22.5, 14 + (i / 20) * 28);
            // The first 27 dots are filled, changing colour every four: dots 0 to 3 take colour 0,
            // and dots 24 to 26 take colour 6.
            if (i < 27)
                GlassDotPainter::drawFilled(p, center, 9, colorFromHexRGB(skillColours[(i / 4) % 8]));
            else
                GlassDotPainter::drawEmpty(p, center, 9);
        }
    });
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(text(QStringLiteral("GlassDot widgets"), 11, 0.5));
    column->addLayout(widgets);
    column->addWidget(new DarkDivider);
    column->addWidget(text(QStringLiteral("GlassDotPainter wall"), 11, 0.5));
    column->addWidget(wall);
    return section(QStringLiteral("HOUR DOTS \u00B7 DIVIDER"), column);
}

QWidget* symbols()
{
    const QStringList names = Symbols::names();
    const int perRow = 7;
    // Rounds up, so a partial last row still gets a row. 23 names give (23 + 6) / 7 = 4 rows, and
    // the canvas is 406 × 232.
    const int rows = int((names.size() + perRow - 1) / perRow);
    // The names are captured by value, so the draw function holds its own copy for every later
    // paint.
    auto* canvas = new Canvas(QSize(perRow * 58, rows * 58), [names](QPainter& p, const QRect&) {
        for (int i = 0; i < names.size(); ++i) {
            const QRectF cell((i % perRow) * 58, (i / perRow) * 58, 58, 58);
            // Each symbol is centred 16 px below its cell's top. Its name is set from 34 px down
            // and may wrap anywhere, because dotted names have no spaces to break at.
            Symbols::paint(
                p, names[i], QPointF(cell.center().x(), cell.top() + 16), 20, DarkUI::white(0.9), QFont::DemiBold);
            p.setFont(DarkUI::font(8.5));
            p.setPen(DarkUI::white(0.45));
            p.drawText(cell.adjusted(1, 34, -1, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, names[i]);
        }
    });
    auto* sizes = new Canvas(QSize(406, 26), [](QPainter& p, const QRect&) {
        qreal x = 0;
        const std::pair<QString, qreal> samples[] = { { QStringLiteral("xmark"), 7.5 }, { QStringLiteral("xmark"), 10 },
            { QStringLiteral("checkmark"), 8 }, { QStringLiteral("plus"), 9 },
            { QStringLiteral("chevron.up.chevron.down"), 8 }, { QStringLiteral("sparkles"), 11 },
            { QStringLiteral("exclamationmark.triangle.fill"), 12 }, { QStringLiteral("lock.fill"), 8 } };
        // Eight samples 30 apart end with x at 240, so the trailing caption starts at 246.
        for (const auto& [name, size] : samples) {
            Symbols::paint(p, name, QPointF(x + 12, 13), size, DarkUI::white(0.8), QFont::Bold);
            x += 30;
        }
        p.setFont(DarkUI::font(11));
        p.setPen(DarkUI::white(0.45));
        p.drawText(QRectF(x + 6, 0, 200, 26), Qt::AlignVCenter, QStringLiteral("as set in text"));
    });
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(canvas);
    column->addWidget(sizes);
    return section(QStringLiteral("SYMBOLS"), column);
}

QWidget* texts()
{
    auto* title = new QLabel(ForvaleCopy::ceremonyTitle(QStringLiteral("Design")));
    title->setTextFormat(Qt::PlainText);
    title->setFont(CeremonyFonts::titleFont(34));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, DarkUI::white(0.95));
    title->setPalette(pal);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(title);
    // Without a title family the caption says so instead of naming a font.
    column->addWidget(text(QStringLiteral("Title font: ")
            + CeremonyFonts::titleFamily().value_or(QStringLiteral("missing, heavy UI font")),
        11, 0.45));
    // The copy functions are given names with extra spaces and a line break, so the gallery shows
    // what they make of such input.
    column->addWidget(text(ForvaleCopy::activeStatus(QStringLiteral("  Deep \n work ")) + QStringLiteral("   \u00B7   ")
            + ForvaleCopy::modeName(QStringLiteral("Build")) + QStringLiteral("   \u00B7   ")
            + ForvaleCopy::modeName(QStringLiteral("Deep Mode")),
        13, 0.85, QFont::Medium));
    return section(QStringLiteral("TITLE FONT \u00B7 PRODUCT TEXTS"), column);
}

QWidget* springs()
{
    // Two springs come from fromResponse and two from fromPhysics, each labelled with its own
    // arguments.
    const std::vector<std::pair<QString, Spring>> list = {
        { QStringLiteral("0.32 / 0.72"), Spring::fromResponse(0.32, 0.72) },
        { QStringLiteral("0.5 / 0.8"), Spring::fromResponse(0.5, 0.8) },
        { QStringLiteral("m1 k380 c16"), Spring::fromPhysics(1, 380, 16) },
        { QStringLiteral("m1 k195 c22.3"), Spring::fromPhysics(1, 195, 22.3) },
    };
    auto* canvas = new Canvas(QSize(406, 110), [list](QPainter& p, const QRect& r) {
        // Leaves 150 px on the right for the labels and keeps 8 px above and below the plot.
        const QRectF plot(4, 8, r.width() - 150, r.height() - 16);
        p.setPen(QPen(DarkUI::hairline(), 1));
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
        // The upper line sits 15% down the plot and marks the value 1; the bottom line marks 0.
        // Overshoot past 1 therefore draws above the upper line.
        const qreal top = plot.top() + plot.height() * 0.15;
        p.drawLine(QPointF(plot.left(), top), QPointF(plot.right(), top));
        for (size_t i = 0; i < list.size(); ++i) {
            const Spring& spring = list[i].second;
            QPainterPath curve;
            for (int x = 0; x <= int(plot.width()); ++x) {
                // Time runs from 0 at the left edge to 1.2 s at the right edge, as the section
                // caption says.
                const double t = x / plot.width() * 1.2;
                // The spring's value maps linearly between the bottom line (0) and the upper line
                // (1).
                const QPointF point(plot.left() + x, plot.bottom() - spring.value(t) * (plot.bottom() - top));
                if (x == 0)
                    curve.moveTo(point);
                else
                    curve.lineTo(point);
            }
            const QColor color = colorFromHexRGB(skillColours[i]);
            p.setPen(QPen(color, 1.6));
            p.drawPath(curve);
            p.setFont(DarkUI::font(10.5));
            // Labels are stacked 20 px apart, each in its curve's colour, with the spring's
            // duration in milliseconds.
            p.drawText(QPointF(plot.right() + 10, plot.top() + 14 + static_cast<qreal>(i) * 20),
                list[i].first + QStringLiteral("  ") + QString::number(spring.durationMs()) + QStringLiteral(" ms"));
        }
    });
    auto* column = new QVBoxLayout;
    column->addWidget(canvas);
    return section(QStringLiteral("SPRINGS \u00B7 1.2 S"), column);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The bundled fonts are registered before any section asks for the title font or family.
    CeremonyFonts::registerBundledFonts();

    auto* window = new DarkWindowGlass;
    window->setWindowTitle(QStringLiteral("Forvale kit gallery"));
    // The window is prepared for glass before any layout is added or it is shown.
    prepareGlassWindow(window);
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search notes"));
    auto* searchWell = new DarkFieldWell(search, 30);
    auto* stripContent = new QWidget;
    auto* stripRow = new QHBoxLayout(stripContent);
    // The 84 px left inset keeps the search well clear of the strip's left end.
    stripRow->setContentsMargins(84, 0, 16, 0);
    stripRow->addWidget(searchWell);
    root->addWidget(new DarkTopStrip(46, stripContent));

    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(20, 18, 20, 20);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(18);
    grid->addWidget(buttons(), 0, 0);
    grid->addWidget(steps(), 1, 0);
    // Fields span rows 2 and 3 of column 0. Symbols and springs each take two rows of column 2.
    grid->addWidget(fields(), 2, 0, 2, 1);
    grid->addWidget(chips(), 0, 1);
    grid->addWidget(bars(), 1, 1);
    grid->addWidget(dots(), 2, 1);
    grid->addWidget(texts(), 3, 1);
    grid->addWidget(symbols(), 0, 2, 2, 1);
    grid->addWidget(springs(), 2, 2, 2, 1);
    // Row 4 is empty, and its stretch takes spare height so the sections keep to their natural
    // heights.
    grid->setRowStretch(4, 1);
    root->addWidget(body, 1);

    window->resize(1400, 860);
    window->move(10, 10);
    window->show();
    return app.exec();
}
