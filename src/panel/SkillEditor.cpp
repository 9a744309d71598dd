#include "panel/SkillEditor.h"

#include "kit/Color.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/AddSkillButton.h"
#include "panel/PanelStyle.h"
#include "panel/QuietTextButton.h"
#include "panel/SwatchDot.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace forvale {

namespace {

bool skillEditorIsReturn(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
}

} // namespace

SkillEditor::SkillEditor(const QList<quint32>& palette, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("skillEditor"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_title = PanelStyle::plainLabel(QString(), PanelStyle::font(11.5, QFont::DemiBold), DarkUI::white(0.86), this);
    m_title->setObjectName(QStringLiteral("skillEditorTitle"));
    m_counter = PanelStyle::plainLabel(QString(), PanelStyle::monospaced(9.5), DarkUI::white(0.40), this);
    m_counter->setObjectName(QStringLiteral("skillEditorCounter"));
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_counter);
    column->addLayout(titleRow);

    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("skillNameField"));
    m_field->setPlaceholderText(QStringLiteral("e.g. Writing"));
    m_well = new DarkFieldWell(m_field, 36, DarkUI::accent(), this);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    m_field->setPalette(fieldPalette);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, &SkillEditor::nameEdited);
    column->addWidget(m_well);

    m_help = PanelStyle::plainLabel(QStringLiteral("Choose a short name you will recognize at a glance."),
        PanelStyle::font(9.5), DarkUI::white(0.46), this);
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    auto* swatchRow = new QHBoxLayout;
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(6);
    for (const quint32 hex : palette) {
        auto* swatch = new SwatchDot(hex, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { emit colourChosen(hex); });
        m_swatches.append(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    column->addLayout(swatchRow);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_cancel = new QuietTextButton(
        QStringLiteral("Cancel"), [this] { emit cancelRequested(); }, this);
    m_cancel->setObjectName(QStringLiteral("skillEditorCancel"));
    m_commit = new AddSkillButton(QStringLiteral("Add mode"), colorFromHexRGB(palette.value(0)), this);
    m_commit->setObjectName(QStringLiteral("skillEditorCommit"));
    // The pointer presses the button without taking the keyboard from the field; a key presses it only where it has it.
    connect(m_commit, &QAbstractButton::clicked, this, [this] { emit commitRequested(m_commit->hasFocus()); });
    buttonRow->addWidget(m_cancel);
    buttonRow->addSpacing(8);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_commit);
    column->addLayout(buttonRow);
}

void SkillEditor::showState(const SkillEditorState& state)
{
    m_title->setText(state.title());
    m_counter->setText(state.counterText());
    if (m_field->text() != state.editorName) {
        // A cut keeps the caret where it was as far as the shorter text allows.
        const int caret = m_field->cursorPosition();
        m_field->setText(state.editorName);
        m_field->setCursorPosition(std::min(caret, int(state.editorName.size())));
    }
    m_field->setAccessibleName(state.fieldAccessibleName());
    for (SwatchDot* swatch : std::as_const(m_swatches))
        swatch->setSelected(swatch->hex() == state.editorHex);
    m_commit->setTitle(state.commitTitle());
    m_commit->setColor(colorFromHexRGB(state.editorHex));
    m_commit->setEnabled(state.canCommit());
}

void SkillEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), cornerRadius), DarkUI::white(0.04));
}

void SkillEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The caret goes into the field as soon as the card is on screen, once the layout has settled.
    QTimer::singleShot(0, m_field, [field = m_field] {
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

bool SkillEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Return belongs to the field while it has focus, not to the panel's start/stop shortcut.
            if (skillEditorIsReturn(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (skillEditorIsReturn(static_cast<QKeyEvent*>(event))) {
                emit commitRequested(true);
                return true;
            }
            break;
        case QEvent::FocusIn:
            emit nameFocusChanged(true);
            break;
        case QEvent::FocusOut:
            emit nameFocusChanged(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace forvale
