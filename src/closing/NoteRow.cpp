#include "closing/NoteRow.h"

#include "closing/NoteLength.h"
#include "closing/StopSummaryParts.h"
#include "kit/ButtonKeys.h"
#include "kit/Color.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkMenu.h"
#include "kit/DarkScrollArea.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/Symbols.h"
#include "kit/TabularText.h"
#include "kit/ElidedLabel.h"
#include "tracking/Session.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace forvale {

NoteRowTrailing noteRowTrailing(bool copied, bool hovering, bool editing)
{
    if (copied)
        return NoteRowTrailing::copied;
    if (hovering && !editing)
        return NoteRowTrailing::buttons;
    return NoteRowTrailing::time;
}

// ---- NoteIconButton

NoteIconButton::NoteIconButton(const QString& symbol, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(22, 22);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void NoteIconButton::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void NoteIconButton::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void NoteIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF bounds(rect());
    const QPainterPath shape = continuousRoundedRect(bounds, cornerRadius);
    painter.fillPath(shape, DarkUI::white(isDown() ? 0.14 : 0.09));
    strokePath(painter, innerStrokeRoundedRect(bounds, cornerRadius, 1), DarkUI::hairline(), 1);
    Symbols::paint(painter, m_symbol, bounds.center(), 10.5, DarkUI::white(0.75), QFont::DemiBold);
}

// ---- The end of the meta line

namespace {

QFont slotFont()
{
    return DarkUI::font(11);
}

const QString copiedText = QStringLiteral("Copied");

} // namespace

// 22 high: the time (or "Copied") drawn at its right edge, with the two buttons over it while they show.
class NoteRow::TrailingSlot final : public QWidget {
public:
    explicit TrailingSlot(NoteRow& row)
        : QWidget(&row)
        , m_row(row)
    {
        setFont(slotFont());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const qreal time = TabularText::advance(font(), m_row.m_timeText);
        const qreal copied = TabularText::advance(font(), copiedText);
        const qreal width = std::max({ time, copied, qreal(22 + 4 + 22) });
        return { static_cast<int>(std::ceil(width)), 22 };
    }

    void resizeEvent(QResizeEvent*) override
    {
        m_row.m_editButton->move(width() - 22, 0);
        m_row.m_copyButton->move(width() - 22 - 4 - 22, 0);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        switch (m_row.trailing()) {
        case NoteRowTrailing::copied:
            painter.setPen(DarkUI::white(0.7));
            TabularText::draw(painter, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, copiedText);
            break;
        case NoteRowTrailing::buttons:
        case NoteRowTrailing::time: {
            // The time gives way to the buttons as the pointer's fade runs, and at once to the keyboard.
            const qreal shown = m_row.m_editing ? 1 : m_row.hasKeyboard() ? 0 : 1 - m_row.m_hoverProgress;
            if (shown <= 0)
                break;
            painter.setOpacity(shown);
            painter.setPen(DarkUI::white(0.35));
            TabularText::draw(painter, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, m_row.m_timeText);
            break;
        }
        }
    }

private:
    NoteRow& m_row;
};

// ---- The "Manual" tag

namespace {

class ManualTag final : public QWidget {
public:
    explicit ManualTag(QWidget* parent)
        : QWidget(parent)
    {
        QFont tagFont = DarkUI::font(10, QFont::DemiBold);
        tagFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        setFont(tagFont);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(text());
    }
    static QString text() { return QStringLiteral("Manual"); }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return { static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 12)),
            static_cast<int>(std::ceil(metrics.height() + 4)) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillPath(capsule(QRectF(rect())), DarkUI::white(0.07));
        painter.setFont(font());
        painter.setPen(DarkUI::white(0.5));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

} // namespace

// ---- NoteRow

NoteText::NoteText(QWidget* parent)
    : QTextEdit(parent)
{
    // Selecting only (a click gives it the keys for a copy): editing starts from the edit button alone.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its Copy and Select All in the window's dark menu.
    useDarkContextMenu(this);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void NoteText::setText(const QString& text)
{
    // Compared with what was set last, not with the document's text, which would be made afresh each time.
    if (text == m_text)
        return;
    m_text = text;
    setPlainText(text);
    updateGeometry();
}

int NoteText::heightForWidth(int width) const
{
    // No frame and no bars: the text is laid out at the widget's own width, which the layout is about to give it.
    QTextDocument* text = document();
    if (!qFuzzyCompare(text->textWidth(), qreal(width)))
        text->setTextWidth(width);
    return static_cast<int>(std::ceil(text->size().height()));
}

QSize NoteText::sizeHint() const
{
    const int width = std::max(this->width(), 40);
    return { width, heightForWidth(width) };
}

QSize NoteText::minimumSizeHint() const
{
    return { 40, QFontMetrics(font()).height() };
}

void NoteText::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

NoteRow::NoteRow(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(8);

    auto* meta = new QHBoxLayout;
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(7);
    m_skill = new ElidedLabel(QString(), this);
    m_skill->setFont(DarkUI::font(12, QFont::DemiBold));
    m_skill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    meta->addWidget(m_skill, 0, Qt::AlignVCenter);
    m_separator = plainLabel(QStringLiteral("·"), DarkUI::font(13), DarkUI::white(0.3), this);
    meta->addWidget(m_separator, 0, Qt::AlignVCenter);
    m_duration = plainLabel(QString(), DarkUI::font(12), DarkUI::white(0.55), this);
    meta->addWidget(m_duration, 0, Qt::AlignVCenter);
    m_manual = new ManualTag(this);
    meta->addWidget(m_manual, 0, Qt::AlignVCenter);
    meta->addSpacing(8);
    meta->addStretch(1);
    m_slot = new TrailingSlot(*this);
    m_copyButton = new NoteIconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy this note"), m_slot);
    m_editButton = new NoteIconButton(QStringLiteral("pencil"), QStringLiteral("Edit this note"), m_slot);
    m_copyButton->setObjectName(QStringLiteral("copyNote"));
    m_editButton->setObjectName(QStringLiteral("editNote"));
    connect(m_copyButton, &QAbstractButton::clicked, this, [this] { copyClicked(); });
    connect(m_editButton, &QAbstractButton::clicked, this, &NoteRow::editRequested);
    m_copyButton->installEventFilter(this);
    m_editButton->installEventFilter(this);
    meta->addWidget(m_slot, 0, Qt::AlignVCenter);
    layout->addLayout(meta);

    m_note = new NoteText(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setFont(DarkUI::font(14.5));
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::Text, DarkUI::white(0.92));
    m_note->setPalette(notePalette);
    layout->addWidget(m_note);

    m_editorBlock = new QWidget(this);
    auto* block = new QVBoxLayout(m_editorBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);
    m_editor = new QTextEdit(m_editorBlock);
    m_editor->setObjectName(QStringLiteral("noteEditor"));
    m_editor->setAcceptRichText(false);
    m_editor->setPlaceholderText(QStringLiteral("What moved forward"));
    m_editor->setAccessibleName(QStringLiteral("Note"));
    m_editor->setFont(darkFieldFont());
    m_editor->document()->setDocumentMargin(0);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_editor->setTabChangesFocus(true);
    styleDarkScrollBar(m_editor->verticalScrollBar(), DarkScrollArea::scrollBarWidth);
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Text, DarkUI::white(0.96));
    editorPalette.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    m_editor->setPalette(editorPalette);
    m_editor->installEventFilter(this);
    connect(m_editor, &QTextEdit::textChanged, this, [this] { editorChanged(); });
    m_well = new DarkFieldWell(m_editor, darkFieldWellDefaultMinHeight, DarkUI::accent(), m_editorBlock);
    block->addWidget(m_well);
    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    m_hint = plainLabel(QStringLiteral("Return saves. Esc cancels."), DarkUI::font(11), DarkUI::white(0.4), this);
    hintRow->addWidget(m_hint, 1);
    // The stop card's counter: it shows once the note nears what the log keeps.
    m_counter = new TabularLabel(QString(), DarkUI::font(10), DarkUI::white(0.5), m_editorBlock);
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->hide();
    hintRow->addWidget(m_counter, 0, Qt::AlignVCenter);
    block->addLayout(hintRow);
    m_editorBlock->hide();
    layout->addWidget(m_editorBlock);
    // Under the editor, or under a draft that could not be saved shown in place of the note.
    m_failure = plainLabel(QString(), DarkUI::font(11), DarkUI::danger(), this);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    layout->addWidget(m_failure);

    m_copiedTimer = new QTimer(this);
    m_copiedTimer->setSingleShot(true);
    m_copiedTimer->setInterval(copiedMs);
    connect(m_copiedTimer, &QTimer::timeout, this, [this] {
        m_copied = false;
        refreshTrailing();
    });

    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(hoverAnimationMs);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverProgress = value.toReal();
        refreshTrailing();
    });
    refreshTrailing();
}

void NoteRow::setEntry(
    const LogEntry& entry, const QString& timeText, const QString& durationText, const std::optional<QString>& unsaved)
{
    if (!m_shownLine.showsSameLineAs(entry)) {
        // Another note (copies of one line are others too): the pointer and the copy confirmation were the last one's.
        m_shownLine.id = entry.id;
        m_shownLine.line = entry.line;
        m_copiedTimer->stop();
        m_copied = false;
        m_hoverAnimation->stop();
        m_hovering = false;
        m_hoverProgress = 0;
        m_keyboardReturnsTo = nullptr;
        m_failure->clear();
        m_failure->hide();
    }
    m_skill->setText(entry.skill().name());
    m_skill->setColor(glassLightened(colorFromHexRGB(entry.skill().hexRGB()), 0.45));
    m_duration->setText(durationText);
    m_manual->setVisible(entry.isManual);
    m_note->setText(unsaved.value_or(entry.note()));
    m_well->setAccent(colorFromHexRGB(entry.skill().hexRGB()));
    if (timeText != m_timeText) {
        m_timeText = timeText;
        m_slot->updateGeometry();
    }
    refreshTrailing();
}

void NoteRow::setEditing(bool editing, const QString& draft, bool focus)
{
    const bool changed = editing != m_editing;
    m_editing = editing;
    if (editing && (changed || m_editor->toPlainText() != draft)) {
        m_settingDraft = true;
        m_editor->setPlainText(draft);
        m_settingDraft = false;
        m_editor->moveCursor(QTextCursor::End);
        editorChanged();
    }
    m_note->setVisible(!editing);
    m_editorBlock->setVisible(editing);
    if (!editing) {
        m_failure->clear();
        m_failure->hide();
    }
    if (editing && focus)
        m_editor->setFocus(Qt::OtherFocusReason);
    refreshTrailing();
    if (changed) {
        fitEditor();
        updateGeometry();
        emit heightChanged();
    }
}

void NoteRow::setFailure(const QString& failure)
{
    if (failure == m_failure->text() && m_failure->isHidden() == failure.isEmpty())
        return;
    m_failure->setText(failure);
    m_failure->setVisible(!failure.isEmpty());
    updateGeometry();
    emit heightChanged();
}

int NoteRow::heightForWidth(int width) const
{
    // While editing, nothing that wraps is shown: the layout then has no height for a width, only its size. Its
    // preferred size, as its minimum takes the field well at its least height whatever the editor holds.
    QLayout* column = layout();
    return column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height();
}

void NoteRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintDarkCard(painter, QRectF(rect()));
}

bool NoteRow::hasKeyboard() const
{
    const QWidget* focused = window()->focusWidget();
    return focused && (focused == this || focused == m_copyButton || focused == m_editButton);
}

bool NoteRow::focusButton(NoteIconButton* button, Qt::FocusReason reason)
{
    if (!buttonsAreStops() || (button != m_copyButton && button != m_editButton))
        return false;
    // Shown before they take the keyboard: a hidden button cannot have it.
    m_copyButton->show();
    m_editButton->show();
    button->setFocus(reason);
    refreshTrailing();
    return true;
}

void NoteRow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    refreshTrailing();
}

void NoteRow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    refreshTrailing();
}

void NoteRow::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void NoteRow::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

bool NoteRow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_copyButton || watched == m_editButton)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refreshTrailing();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && (key->modifiers() & Qt::ShiftModifier)) {
            // A new line of the note, as a plain line break (the editor's own would be a Unicode line separator).
            QTextCursor cursor = m_editor->textCursor();
            cursor.insertText(QStringLiteral("\n"));
            m_editor->setTextCursor(cursor);
            return true;
        }
        if (isReturn)
            emit commitRequested();
        else if (key->key() == Qt::Key_Escape)
            emit cancelRequested();
        else
            return QWidget::eventFilter(watched, event);
        return true;
    }
    if (watched == m_editor && event->type() == QEvent::Resize)
        fitEditor();
    return QWidget::eventFilter(watched, event);
}

void NoteRow::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverProgress);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
    refreshTrailing();
}

void NoteRow::copyClicked()
{
    emit copyRequested();
    // Shown whatever the copy achieved; nothing cancels or extends it, and the buttons it hides cannot start another.
    m_copied = true;
    m_copiedTimer->start();
    refreshTrailing();
}

void NoteRow::editorChanged()
{
    if (m_settingDraft)
        return;
    if (const std::optional<QString> cut = NoteLength::cut(m_editor->toPlainText())) {
        // A paste past the limit keeps its beginning, cut between whole characters.
        m_settingDraft = true;
        m_editor->setPlainText(*cut);
        m_settingDraft = false;
        m_editor->moveCursor(QTextCursor::End);
    }
    const QString text = m_editor->toPlainText();
    const QString counter = NoteLength::counterText(graphemeCount(text));
    m_counter->setText(counter);
    m_counter->setVisible(!counter.isEmpty());
    // The window learns the draft before the editor grows: a new height lays the list out again, which fills this
    // card from the window's draft.
    if (m_editing)
        emit draftEdited(text);
    fitEditor();
}

void NoteRow::fitEditor()
{
    // From one line to six, scrolling past that.
    const qreal line = QFontMetricsF(m_editor->font()).lineSpacing();
    QTextDocument* document = m_editor->document();
    document->setTextWidth(m_editor->viewport()->width());
    const qreal content = std::clamp(document->size().height(), line, maxEditorLines * line);
    const int height = static_cast<int>(std::ceil(content)) + 2 * m_editor->frameWidth();
    if (height == m_editor->height() && m_editor->minimumHeight() == height)
        return;
    m_editor->setFixedHeight(height);
    // The boxes around the editor cache their sizes until their own layout requests run; the list measures this
    // card as soon as it hears of the change, so they are told now.
    for (QWidget* level : { static_cast<QWidget*>(m_well), m_editorBlock }) {
        if (QLayout* inner = level->layout())
            inner->invalidate();
        level->updateGeometry();
    }
    layout()->invalidate();
    updateGeometry();
    emit heightChanged();
}

void NoteRow::refreshTrailing()
{
    const bool keyboard = hasKeyboard();
    const bool buttons = buttonsAreStops() && (m_hovering || m_hoverProgress > 0 || keyboard);
    QWidget* focused = window()->focusWidget();
    if (!buttons && (focused == m_copyButton || focused == m_editButton)) {
        // The buttons give way ("Copied", or the editor) with the keyboard on one: the card holds it meanwhile, so
        // it stays where the user left it instead of jumping to another control.
        m_keyboardReturnsTo = m_copied ? static_cast<NoteIconButton*>(focused) : nullptr;
        setFocus(Qt::OtherFocusReason);
    }
    m_copyButton->setVisible(buttons);
    m_editButton->setVisible(buttons);
    if (buttons && m_keyboardReturnsTo && window()->focusWidget() == this)
        std::exchange(m_keyboardReturnsTo, nullptr)->setFocus(Qt::OtherFocusReason);
    const qreal opacity = keyboard ? 1 : m_hoverProgress;
    m_copyButton->setOpacity(opacity);
    m_editButton->setOpacity(opacity);
    m_slot->update();
}

} // namespace forvale
