/*
 * Builds and runs a small card for editing one skill in three modes: rename, recolor or add. The
 * constructor picks the starting colour, and `buildContents` then lays out the title, hint, name
 * field, counter, swatches and buttons. It places them row by row, downward from the card's top,
 * in coordinates measured up from the bottom. Typed names pass through `limitedName` and refresh
 * the counter and the commit button. A swatch pick moves the ring and, in recolor mode, commits at
 * once. Return, the buttons, a recolor pick and Escape all end in `deliver`, which hands one
 * `Result` to the host's callback.
 */
#include "notch/SkillPopoverEditor.h"

#include "kit/Color.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkSectionLabel.h"
#include "kit/DarkUI.h"
#include "notch/NotchMetrics.h"
#include "notch/PopoverButton.h"
#include "notch/SwatchButton.h"
#include "tracking/SkillEditorState.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace forvale {

namespace {

// Equal margins on the 284-wide card: 16 on the left, text 252 wide ending at 268, and 284 − 268 =
// 16 on the right.
constexpr qreal contentLeft = 16;
constexpr qreal contentRight = 268;
constexpr qreal textWidth = 252;
constexpr qreal buttonHeight = 30;
constexpr qreal buttonBottom = 12;
// An 18-wide swatch plus a 7 gap.
constexpr qreal swatchPitch = 25;

// Plain text keeps a skill name from being read as rich text; the colour is white at the given
// opacity, set through the palette.
QLabel* makeLabel(const QString& text, const QFont& font, qreal opacity, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DarkUI::white(opacity));
    label->setPalette(palette);
    return label;
}

// A button at least as wide as the design gives it, and wider when the UI font needs more room for its label.
qreal buttonWidth(PopoverButtonKind kind, const QString& label, qreal designWidth)
{
    return std::max(designWidth, popoverButtonSize(kind, label).width());
}

} // namespace

// The Add case breaks out so that the return after the switch also covers any value outside the
// enum.
int SkillPopoverEditor::contentHeight(Mode::Kind kind)
{
    switch (kind) {
    case Mode::Kind::Rename:
        return 158;
    case Mode::Kind::Recolor:
        return 89;
    case Mode::Kind::Add:
        break;
    }
    return 204;
}

SkillPopoverEditor::SkillPopoverEditor(
    const Mode& mode, std::function<void(const Result&)> onResult, const QList<quint32>& palette, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_onResult(std::move(onResult))
{
    // Starting colour: the edited skill's own, else the palette's first. When adding with an empty
    // palette it stays 0.
    if (m_mode.skill)
        m_selectedHex = m_mode.skill->hexRGB();
    else if (!palette.isEmpty())
        m_selectedHex = palette.first();
    setAttribute(Qt::WA_StyledBackground, false);
    resize(sizeHint());
    buildContents(palette);
}

QSize SkillPopoverEditor::sizeHint() const
{
    return QSize(contentWidth, contentHeight(m_mode.kind));
}

void SkillPopoverEditor::buildContents(const QList<quint32>& palette)
{
    const qreal height = contentHeight(m_mode.kind);
    // The layout is measured upward from the bottom edge, as designed; each frame is turned into Qt's terms once.
    const auto place = [height](QWidget* widget, const QRectF& fromBottom) {
        widget->setGeometry(NotchMetrics::fromBottomLeft(fromBottom, height).toRect());
    };

    const bool hasName = m_mode.kind != Mode::Kind::Recolor;
    const bool hasColour = m_mode.kind != Mode::Kind::Rename;
    QString title;
    QString hint;
    // Top edge of the next row, counted up from the bottom; each block lowers it by its height
    // plus the gap below it. Each mode starts 16 under the card's top: 158 − 16, 204 − 16 and 89 −
    // 16.
    qreal y = 0;
    switch (m_mode.kind) {
    case Mode::Kind::Rename:
        title = QStringLiteral("Rename skill");
        hint = QStringLiteral("Use a short name you will recognize at a glance.");
        y = 142;
        break;
    case Mode::Kind::Recolor:
        title = QStringLiteral("Choose a color");
        // Without buttons the swatches end the card, as far above its lower edge as the title is below its top.
        y = 73;
        break;
    case Mode::Kind::Add:
        title = QStringLiteral("Create a skill");
        hint = QStringLiteral("What do you want to build time toward?");
        y = 188;
        break;
    }

    m_title = makeLabel(title, DarkUI::font(14, QFont::DemiBold), 0.96, this);
    m_title->setObjectName(QStringLiteral("popoverTitle"));
    // In rename mode this frame runs from 123 to 142 above the bottom edge, 16 below the 158-high
    // card's top.
    place(m_title, QRectF(contentLeft, y - 19, textWidth, 19));
    // 19 for the title and a 4 gap.
    y -= 23;

    // Recolor has no hint, so `m_hint` stays null there.
    if (!hint.isEmpty()) {
        m_hint = makeLabel(hint, DarkUI::font(10.5), 0.55, this);
        m_hint->setObjectName(QStringLiteral("popoverHint"));
        m_hint->setWordWrap(true);
        place(m_hint, QRectF(contentLeft, y - 14, textWidth, 14));
        // 14 for the hint and a 6 gap.
        y -= 20;
    }

    // Rename and Add only; recolor leaves the field, counter and well null.
    if (hasName) {
        auto* caption = new DarkSectionLabel(QStringLiteral("NAME"), this);
        place(caption, QRectF(contentLeft + 1, y - 12, 120, 12));
        // How much of the limit the name takes, as the panel's editor counts it: a cut at the limit is no surprise.
        m_counter = makeLabel(QString(), DarkUI::monospaced(9.5), 0.40, this);
        m_counter->setObjectName(QStringLiteral("nameCounter"));
        m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(m_counter, QRectF(contentRight - 80, y - 13, 80, 13));
        // 12 for the caption and a 4 gap. The counter, 13 high, ends on the same line, flush right
        // at 268.
        y -= 16;
        m_nameField = new QLineEdit(this);
        m_nameField->setObjectName(QStringLiteral("skillNameField"));
        m_nameField->setPlaceholderText(QStringLiteral("e.g. Writing"));
        m_nameField->setAccessibleName(QStringLiteral("Skill name"));
        m_nameField->setFont(darkFieldFont());
        // Only rename starts filled. Adding starts empty so the placeholder shows.
        if (m_mode.kind == Mode::Kind::Rename && m_mode.skill)
            m_nameField->setText(m_mode.skill->name());
        m_fieldWell = new DarkFieldWell(m_nameField, 38, DarkUI::accent(), this);
        // The popover's field: a quieter well than the windows', its ring turning to the accent at 70 % on focus.
        const QColor noGlow = withOpacity(DarkUI::accent(), 0);
        m_fieldWell->setLooks({ DarkUI::black(0.22), DarkUI::white(0.10), 1, noGlow },
            { DarkUI::black(0.22), withOpacity(DarkUI::accent(), 0.70), 1, noGlow });
        QPalette fieldPalette = m_nameField->palette();
        fieldPalette.setColor(QPalette::Text, DarkUI::white(0.92));
        fieldPalette.setColor(QPalette::PlaceholderText, DarkUI::white(0.40));
        m_nameField->setPalette(fieldPalette);
        place(m_fieldWell, QRectF(contentLeft, y - 38, textWidth, 38));
        // `textEdited` fires for user edits only, so the prefill above and the `setText` inside
        // `nameEdited` do not call it again.
        connect(m_nameField, &QLineEdit::textEdited, this, &SkillPopoverEditor::nameEdited);
        connect(m_nameField, &QLineEdit::returnPressed, this, &SkillPopoverEditor::commit);
        // Needs both `m_counter` and `m_nameField` built, since it reads the one and writes the
        // other.
        showCount();
        // 38 for the well and a 10 gap. In rename mode y ends at 35, three above the buttons' top
        // at 12 + 30 = 42.
        y -= 48;
    }

    if (hasColour) {
        auto* caption = new DarkSectionLabel(QStringLiteral("COLOR"), this);
        place(caption, QRectF(contentLeft + 1, y - 12, 120, 12));
        // One row from the left edge. For example, the tenth swatch starts at 16 + 9 × 25 = 241
        // and ends at 259, inside 268.
        for (qsizetype i = 0; i < palette.size(); ++i) {
            auto* swatch = new SwatchButton(
                palette[i], [this](quint32 hex) { pickSwatch(hex); }, this);
            place(swatch,
                QRectF(
                    contentLeft + swatchPitch * static_cast<qreal>(i), y - 34, SwatchButton::size, SwatchButton::size));
            m_swatchViews.append(swatch);
        }
        // Runs after every swatch exists, so the starting colour is ringed if the palette has it.
        updateRings();
    }

    if (hasName) {
        const bool adding = m_mode.kind == Mode::Kind::Add;
        const QString commitTitle = adding ? QStringLiteral("Create skill") : QStringLiteral("Save");
        // The commit button is right-aligned to 268 and widens leftward when its label needs more
        // than 92 or 64.
        const qreal commitWidth = buttonWidth(PopoverButtonKind::Violet, commitTitle, adding ? 92 : 64);
        m_commitButton = new PopoverButton(PopoverButtonKind::Violet, commitTitle, this);
        m_commitButton->setObjectName(QStringLiteral("commitButton"));
        place(m_commitButton, QRectF(contentRight - commitWidth, buttonBottom, commitWidth, buttonHeight));
        connect(m_commitButton, &QAbstractButton::clicked, this, &SkillPopoverEditor::commit);
        // Enabled from the start in rename mode, since the field holds the current name; empty
        // when adding.
        m_commitButton->setEnabled(!trimmedName().isEmpty());

        const QString cancelTitle = QStringLiteral("Cancel");
        m_cancelButton = new PopoverButton(PopoverButtonKind::Quiet, cancelTitle, this);
        m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
        place(m_cancelButton,
            QRectF(contentLeft, buttonBottom, buttonWidth(PopoverButtonKind::Quiet, cancelTitle, 58), buttonHeight));
        connect(m_cancelButton, &QAbstractButton::clicked, this, &SkillPopoverEditor::cancel);
    }
}

QString SkillPopoverEditor::trimmedName() const
{
    // Recolor has no field, so it yields an empty name.
    return m_nameField ? m_nameField->text().trimmed() : QString();
}

void SkillPopoverEditor::nameEdited(const QString& text)
{
    // Typing or pasting past the limit is cut off at once; the characters counted are the ones a user sees.
    const QString limited = SkillEditorState::limitedName(text);
    // The field is rewritten only when something was cut, so ordinary typing leaves it as it is.
    if (limited != text)
        m_nameField->setText(limited);
    showCount();
    // A name of only spaces trims to empty and keeps the button disabled.
    if (m_commitButton)
        m_commitButton->setEnabled(!trimmedName().isEmpty());
}

// Borrows `SkillEditorState`'s counter format by filling a throwaway state with just the name. It
// is reached only in rename and add modes, where the field and counter exist.
void SkillPopoverEditor::showCount()
{
    SkillEditorState counted;
    counted.editorName = m_nameField->text();
    m_counter->setText(counted.counterText());
}

// Adding only records the choice for a later commit. Recolor commits at once, since it has no
// buttons.
void SkillPopoverEditor::pickSwatch(quint32 hex)
{
    m_selectedHex = hex;
    updateRings();
    if (m_mode.kind == Mode::Kind::Recolor)
        commit();
}

void SkillPopoverEditor::updateRings()
{
    // A skill coloured outside the palette rings no swatch until one is picked.
    for (SwatchButton* swatch : std::as_const(m_swatchViews))
        swatch->setRinged(swatch->hex() == m_selectedHex);
}

void SkillPopoverEditor::commit()
{
    // Blank names and modes missing their skill deliver nothing and leave the popover open.
    const QString name = trimmedName();
    switch (m_mode.kind) {
    // Rename keeps the skill's colour; recolor, below, keeps its name and ignores the field.
    case Mode::Kind::Rename:
        if (!name.isEmpty() && m_mode.skill)
            deliver(Result::save(m_mode.skill->id(), name, m_mode.skill->hexRGB()));
        return;
    case Mode::Kind::Recolor:
        if (m_mode.skill)
            deliver(Result::save(m_mode.skill->id(), m_mode.skill->name(), m_selectedHex));
        return;
    case Mode::Kind::Add:
        if (!name.isEmpty())
            deliver(Result::added(name, m_selectedHex));
        return;
    }
}

void SkillPopoverEditor::cancel()
{
    // A cancel result carries no id, an empty name and hex 0.
    deliver(Result::cancel());
}

void SkillPopoverEditor::deliver(const Result& result)
{
    // The host closes the popover on every result, which may delete this editor: run a copy of the callback.
    const std::function<void(const Result&)> onResult = m_onResult;
    if (onResult)
        onResult(result);
}

void SkillPopoverEditor::keyPressEvent(QKeyEvent* event)
{
    // Accepting Escape stops it from reaching the parent. Other keys go to `QWidget`, which passes
    // them on.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace forvale
