#include "panel/KeptNotesSection.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/PanelStyle.h"
#include "panel/QuietTextButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace forvale {

namespace {

constexpr qreal rowCornerRadius = 10;
constexpr int rowHorizontalPadding = 11;
constexpr int rowTopPadding = 9;
constexpr int rowBottomPadding = 5;
constexpr int rowSpacing = 6;

// One kept note on the faint rounded fill of the panel's rows.
class KeptNoteRow : public QWidget {
public:
    explicit KeptNoteRow(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("keptNote"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), rowCornerRadius), DarkUI::white(0.035));
    }
};

} // namespace

KeptNotesSection::KeptNotesSection(
    std::function<void(quint64 key)> replace, std::function<void(quint64 key)> letGo, QWidget* parent)
    : QWidget(parent)
    , m_replace(std::move(replace))
    , m_letGo(std::move(letGo))
{
    setObjectName(QStringLiteral("keptNotes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(rowSpacing);
    layout->addLayout(m_rows);
    m_more = PanelStyle::plainLabel({}, PanelStyle::font(9.5, QFont::Medium), DarkUI::white(0.45), this);
    m_more->setObjectName(QStringLiteral("moreKeptNotes"));
    m_more->setContentsMargins(rowHorizontalPadding, 0, rowHorizontalPadding, 0);
    m_more->hide();
    layout->addWidget(m_more);
    hide();
}

QString KeptNotesSection::replaceTitle()
{
    return QStringLiteral("Replace That Note");
}

QString KeptNotesSection::copyTitle()
{
    return QStringLiteral("Copy");
}

QString KeptNotesSection::letGoTitle()
{
    return QStringLiteral("Discard");
}

QString KeptNotesSection::moreText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 more note is kept.") : QStringLiteral("%1 more notes are kept.").arg(count);
}

void KeptNotesSection::setNotes(const QList<CommandCenterState::KeptNote>& notes)
{
    if (notes == m_notes)
        return;
    std::optional<Keyboard> keyboard = keyboardAmongRows();
    if (keyboard && m_meant && m_meant->placedOn && m_meant->placedOn == window()->focusWidget())
        keyboard->button = m_meant->button;
    m_meant.reset();
    m_notes = notes;
    QList<QWidget*> before;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget())
            before.append(row);
        delete item;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(notes.size(), shownAtMost); ++i) {
        QWidget* row = makeRow(notes.at(i));
        m_rows->addWidget(row);
        // Shown now rather than on the layout's later turn, so the keyboard can go to it at once.
        row->show();
    }
    // Before the old rows go: hiding the one with the keyboard would hand it to the panel's first control.
    if (keyboard) {
        if (QWidget* button = buttonTaking(*keyboard)) {
            button->setFocus(Qt::OtherFocusReason);
            if (button->objectName() != keyboard->button)
                m_meant = Meant { keyboard->button, button };
        } else {
            emit keyboardLeft();
        }
    }
    // Taken down later: the click that let a note go may be the one running now, in a button of its row.
    for (QWidget* row : std::as_const(before)) {
        row->hide();
        row->deleteLater();
    }
    const qsizetype more = notes.size() - shownAtMost;
    m_more->setText(more > 0 ? moreText(more) : QString());
    m_more->setVisible(more > 0);
    setVisible(!notes.isEmpty());
}

std::optional<KeptNotesSection::Keyboard> KeptNotesSection::keyboardAmongRows() const
{
    // The window's own, also while it is not the active one.
    const QWidget* focused = window()->focusWidget();
    if (!focused)
        return std::nullopt;
    for (int i = 0; i < m_rows->count() && i < m_notes.size(); ++i) {
        const QWidget* row = m_rows->itemAt(i)->widget();
        if (row && row->isAncestorOf(focused))
            return Keyboard { m_notes.at(i).key, i, focused->objectName() };
    }
    return std::nullopt;
}

QWidget* KeptNotesSection::buttonTaking(const Keyboard& was) const
{
    const int rows = m_rows->count();
    if (rows == 0)
        return nullptr;
    int place = -1;
    for (int i = 0; i < rows && i < m_notes.size(); ++i) {
        if (m_notes.at(i).key == was.key)
            place = i;
    }
    // Gone: the row that took its place, else the one before it.
    if (place < 0)
        place = std::min<int>(int(was.place), rows - 1);
    QWidget* row = m_rows->itemAt(place)->widget();
    if (auto* same = row->findChild<QuietTextButton*>(was.button))
        return same;
    return row->findChild<QuietTextButton*>();
}

QWidget* KeptNotesSection::makeRow(const CommandCenterState::KeptNote& note)
{
    auto* row = new KeptNoteRow(this);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(rowHorizontalPadding, rowTopPadding, rowHorizontalPadding, rowBottomPadding);
    layout->setSpacing(2);

    // Read whole, over as many lines as it takes: it is the user's own text.
    QLabel* text = PanelStyle::plainLabel(note.text, PanelStyle::font(10.5), DarkUI::white(0.72), row);
    text->setObjectName(QStringLiteral("keptNoteText"));
    // The policy first: a policy set after the wrapping would drop the height the label asks for its width, and the
    // row would take the label's own guess at a width, cutting a long note off and leaving a short one in a blank band.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addStretch(1);
    const quint64 key = note.key;
    if (note.canReplace) {
        auto* replace = new QuietTextButton(
            replaceTitle(),
            [this, key] {
                if (m_replace)
                    m_replace(key);
            },
            row);
        replace->setObjectName(QStringLiteral("replaceKeptNote"));
        replace->setAccessibleDescription(note.text);
        buttons->addWidget(replace);
    }
    auto* copy = new QuietTextButton(
        copyTitle(), [text = note.note] { QGuiApplication::clipboard()->setText(text); }, row);
    copy->setObjectName(QStringLiteral("copyKeptNote"));
    copy->setAccessibleDescription(note.text);
    buttons->addWidget(copy);
    auto* letGo = new QuietTextButton(
        letGoTitle(),
        [this, key] {
            if (m_letGo)
                m_letGo(key);
        },
        row);
    letGo->setObjectName(QStringLiteral("letKeptNoteGo"));
    letGo->setAccessibleDescription(note.text);
    buttons->addWidget(letGo);
    layout->addLayout(buttons);
    return row;
}

} // namespace forvale
