#include "panel/QuickLogView.h"

#include "kit/DarkButton.h"
#include "kit/DarkCard.h"
#include "kit/DarkDivider.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "kit/FocusRing.h"
#include "kit/StepChip.h"
#include "kit/Surfaces.h"
#include "kit/Symbols.h"
#include "panel/PanelStyle.h"
#include "panel/QuickLogRules.h"
#include "platform/Vocabulary.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace forvale {

namespace {

constexpr int padding = 20;
constexpr int partSpacing = 14;

// A card section: 14 of padding left and right, 10 top and bottom.
template <typename Layout> std::pair<QWidget*, Layout*> cardSection(const QString& objectName)
{
    auto* section = new QWidget;
    section->setObjectName(objectName);
    auto* layout = new Layout(section);
    layout->setContentsMargins(14, 10, 14, 10);
    return { section, layout };
}

bool isReturn(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
}

// The catalogue's look-up: the skill with the id, else the first skill.
const Skill* skillOrFirst(const QList<Skill>& skills, const QString& id)
{
    for (const Skill& skill : skills) {
        if (skill.id() == id)
            return &skill;
    }
    return skills.isEmpty() ? nullptr : &skills.front();
}

} // namespace

QuickLogView::QuickLogView(
    QList<Skill> skills, const QString& lastUsedSkillId, QuickLogActions actions, QWidget* parent)
    : QWidget(parent)
    , m_skills(std::move(skills))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("quickLogView"));
    setFixedWidth(formWidth);
    // Clicking the form's background takes the focus out of the fields, as it does in a native form.
    setFocusPolicy(Qt::ClickFocus);
    if (const Skill* skill = skillOrFirst(m_skills, lastUsedSkillId))
        m_skillId = skill->id();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(partSpacing);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(3);
    QLabel* title = PanelStyle::plainLabel(
        QStringLiteral("Add time manually"), PanelStyle::font(15, QFont::DemiBold), DarkUI::white(1.0), this);
    title->setObjectName(QStringLiteral("quickLogTitle"));
    heading->addWidget(title);
    QLabel* subtitle = PanelStyle::plainLabel(
        Vocabulary::adapt(
            QStringLiteral("For focused work you already completed. Manual entries stay private on this Mac.")),
        PanelStyle::font(11.5), DarkUI::white(0.68), this);
    subtitle->setObjectName(QStringLiteral("quickLogSubtitle"));
    subtitle->setWordWrap(true);
    heading->addWidget(subtitle);
    column->addLayout(heading);

    auto* card = new DarkCard(this);
    card->addContent(buildSkillSection());
    card->addContent(new DarkDivider);
    card->addContent(buildDurationSection());
    card->addContent(new DarkDivider);
    card->addContent(buildNoteSection());
    column->addWidget(card);

    column->addWidget(buildErrorLine());

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("quickLogCancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QuickLogView::close);
    buttons->addWidget(m_cancel);
    m_add = new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Add to history"), this);
    m_add->setObjectName(QStringLiteral("quickLogAdd"));
    connect(m_add, &QAbstractButton::clicked, this, &QuickLogView::logEntry);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    // Escape is "Cancel" and Return is "Add to history" anywhere in the window; a field's own Return comes first,
    // and a button with the keyboard takes Return for itself (the skill menu opens).
    auto* cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey->setContext(Qt::WindowShortcut);
    connect(cancelKey, &QShortcut::activated, m_cancel, &QAbstractButton::click);
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* defaultKey = new QShortcut(QKeySequence(key), this);
        defaultKey->setContext(Qt::WindowShortcut);
        defaultKey->setAutoRepeat(false);
        connect(defaultKey, &QShortcut::activated, m_add, [this] {
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (focused && isAncestorOf(focused)) {
                if (focused == m_skillMenu)
                    m_skillMenu->showMenu();
                else if (focused->isEnabled())
                    focused->click();
                return;
            }
            if (m_add->isEnabled())
                m_add->click();
        });
    }

    // Every control takes the keyboard by Tab, in reading order; the buttons show it by the kit's ring (a field by
    // its own well), from the first key until a click.
    for (QWidget* control : std::initializer_list<QWidget*> { m_skillMenu, m_stepDown, m_stepUp, m_cancel, m_add })
        control->setFocusPolicy(Qt::TabFocus);
    const std::initializer_list<QWidget*> order { m_skillMenu, m_hours, m_minutes, m_stepDown, m_stepUp, m_note,
        m_cancel, m_add };
    for (auto it = order.begin(); std::next(it) != order.end(); ++it)
        setTabOrder(*it, *std::next(it));
    m_ring = new FocusRing(this, &FocusRing::kitShape);
    m_ring->followKeyboard([](const QWidget& control) { return !qobject_cast<const QLineEdit*>(&control); });

    connect(qApp, &QApplication::focusChanged, this, &QuickLogView::focusChanged);
    refreshSkillMenu();
    refreshDurationControls();
}

// Hiding a focused window moves the focus while the widget is taken apart, after this class's part is gone; the
// context object alone would cut the connection only later, in QObject's destructor.
QuickLogView::~QuickLogView()
{
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QWidget* QuickLogView::buildSkillSection()
{
    auto [section, row] = cardSection<QHBoxLayout>(QStringLiteral("quickLogSkillSection"));
    row->addWidget(rowTitle(QStringLiteral("Skill")));
    row->addStretch(1);
    m_skillMenu = new DarkMenuPicker;
    m_skillMenu->setObjectName(QStringLiteral("quickLogSkillMenu"));
    m_skillMenu->setFixedWidth(170);
    row->addWidget(m_skillMenu);
    return section;
}

QWidget* QuickLogView::buildDurationSection()
{
    auto [section, column] = cardSection<QVBoxLayout>(QStringLiteral("quickLogDurationSection"));
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->addWidget(rowTitle(QStringLiteral("How long did you work?")));
    heading->addStretch(1);
    heading->addWidget(
        PanelStyle::plainLabel(QStringLiteral("1 min to 16 h"), PanelStyle::font(10.5), DarkUI::white(0.48)));
    column->addLayout(heading);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const auto numberField
        = [this](const QString& name, const QString& text, const QString& label, const QString& hint) {
              auto* edit = new QLineEdit(text);
              edit->setObjectName(name);
              edit->setPlaceholderText(text);
              edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
              edit->setAccessibleName(label);
              edit->setAccessibleDescription(hint);
              edit->installEventFilter(this);
              auto* well = new DarkFieldWell(edit, 38);
              well->setFixedWidth(52);
              return std::pair { edit, well };
          };
    auto [hours, hoursWell] = numberField(QStringLiteral("quickLogHours"), QStringLiteral("0"),
        QStringLiteral("Hours worked"), QStringLiteral("Enter a number from 0 to 16"));
    auto [minutes, minutesWell] = numberField(QStringLiteral("quickLogMinutes"), QStringLiteral("30"),
        QStringLiteral("Minutes worked"), QStringLiteral("Enter a number of minutes"));
    m_hours = hours;
    m_minutes = minutes;
    connect(m_hours, &QLineEdit::textChanged, this, &QuickLogView::hoursEdited);
    connect(m_minutes, &QLineEdit::textChanged, this, &QuickLogView::minutesEdited);
    row->addWidget(hoursWell);
    row->addWidget(unitLabel(QStringLiteral("hours")));
    row->addWidget(minutesWell);
    row->addWidget(unitLabel(QStringLiteral("minutes")));
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_stepDown = new StepChip(QStringLiteral("\u22125"));
    m_stepDown->setObjectName(QStringLiteral("quickLogStepDown"));
    m_stepDown->setToolTip(QStringLiteral("5 minutes less"));
    connect(m_stepDown, &QAbstractButton::clicked, this,
        [this] { setDuration(QuickLogRules::stepDownTarget(validMinutes())); });
    m_stepUp = new StepChip(QStringLiteral("+5"));
    m_stepUp->setObjectName(QStringLiteral("quickLogStepUp"));
    m_stepUp->setToolTip(QStringLiteral("5 minutes more"));
    connect(m_stepUp, &QAbstractButton::clicked, this,
        [this] { setDuration(QuickLogRules::stepUpTarget(validMinutes())); });
    row->addWidget(m_stepDown);
    row->addWidget(m_stepUp);
    column->addLayout(row);
    return section;
}

QWidget* QuickLogView::buildNoteSection()
{
    auto [section, column] = cardSection<QVBoxLayout>(QStringLiteral("quickLogNoteSection"));
    column->setSpacing(6);
    column->addWidget(rowTitle(QStringLiteral("What did you work on?")));

    m_note = new QLineEdit;
    m_note->setObjectName(QStringLiteral("quickLogNote"));
    m_note->setPlaceholderText(QStringLiteral("e.g. Drafted the landing page"));
    m_note->setAccessibleName(QStringLiteral("Work note"));
    m_note->setAccessibleDescription(QStringLiteral("Optional description saved with this manual entry"));
    m_note->installEventFilter(this);
    auto* well = new DarkFieldWell(m_note, 40);
    QPalette pal = m_note->palette();
    pal.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    m_note->setPalette(pal);
    connect(m_note, &QLineEdit::textChanged, this, &QuickLogView::noteEdited);
    column->addWidget(well);

    auto* footer = new QHBoxLayout;
    // Where the row is short of room the hint gives way, never the count.
    auto* hint = new ElidedLabel(QStringLiteral("Optional. Helps you remember what moved forward."));
    hint->setFont(PanelStyle::font(10.5));
    hint->setColor(DarkUI::white(0.5));
    footer->addWidget(hint, 1);
    // Equal digits, so the count does not jitter as it changes.
    auto* counter = new ElidedLabel;
    counter->setFont(PanelStyle::font(10.5));
    counter->setColor(DarkUI::white(0.5));
    counter->setTabularDigits(true);
    counter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_noteCounter = counter;
    m_noteCounter->setObjectName(QStringLiteral("quickLogNoteCounter"));
    m_noteCounter->hide();
    footer->addWidget(m_noteCounter);
    column->addLayout(footer);
    return section;
}

QWidget* QuickLogView::buildErrorLine()
{
    m_errorLine = new QWidget(this);
    m_errorLine->setObjectName(QStringLiteral("quickLogError"));
    auto* row = new QHBoxLayout(m_errorLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(m_errorLine);
    icon->setPixmap(Symbols::pixmap(
        QStringLiteral("exclamationmark.triangle.fill"), 12, DarkUI::danger(), QFont::Medium, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    m_errorLabel
        = PanelStyle::plainLabel(QString(), PanelStyle::font(12, QFont::Medium), DarkUI::danger(), m_errorLine);
    m_errorLabel->setObjectName(QStringLiteral("quickLogErrorText"));
    m_errorLabel->setWordWrap(true);
    row->addWidget(m_errorLabel, 1);
    m_errorLine->hide();
    return m_errorLine;
}

QLabel* QuickLogView::rowTitle(const QString& text, QWidget* parent)
{
    return PanelStyle::plainLabel(text, PanelStyle::font(12.5, QFont::Medium), DarkUI::white(0.92), parent);
}

QLabel* QuickLogView::unitLabel(const QString& text, QWidget* parent)
{
    return PanelStyle::plainLabel(text, PanelStyle::font(12.5, QFont::Medium), DarkUI::white(0.72), parent);
}

void QuickLogView::setSkills(const QList<Skill>& skills)
{
    m_skills = skills;
    refreshSkillMenu();
}

void QuickLogView::setSkillId(const QString& skillId)
{
    m_skillId = skillId;
    refreshSkillMenu();
}

void QuickLogView::refreshSkillMenu()
{
    const Skill* shown = skillOrFirst(m_skills, m_skillId);
    m_skillMenu->setTitle(shown ? shown->name() : QString());
    m_skillMenu->setAccessibleName(QStringLiteral("Skill"));
    m_skillMenu->itemMenu()->clear();
    m_skillMenu->setCurrentItem(nullptr);
    for (const Skill& skill : std::as_const(m_skills)) {
        const QString& id = skill.id();
        QAction* item = m_skillMenu->addItem(skill.name(), [this, id] { setSkillId(id); });
        if (shown && shown->id() == id)
            m_skillMenu->setCurrentItem(item);
    }
}

QString QuickLogView::hoursText() const
{
    return m_hours->text();
}
QString QuickLogView::minutesText() const
{
    return m_minutes->text();
}
QString QuickLogView::note() const
{
    return m_note->text();
}

std::optional<int> QuickLogView::validMinutes() const
{
    return QuickLogRules::validMinutes(m_hours->text(), m_minutes->text());
}

void QuickLogView::setDuration(qint64 minutes)
{
    const QuickLogRules::DurationTexts texts = QuickLogRules::durationTexts(minutes);
    m_hours->setText(texts.hours);
    m_minutes->setText(texts.minutes);
}

void QuickLogView::normalizeDuration()
{
    if (const auto texts = QuickLogRules::normalizedTexts(m_hours->text(), m_minutes->text())) {
        m_hours->setText(texts->hours);
        m_minutes->setText(texts->minutes);
    }
}

void QuickLogView::logEntry()
{
    const std::optional<int> minutes = validMinutes();
    if (!minutes) {
        setErrorMessage(QStringLiteral("Enter a time between 1 minute and 16 hours."));
        setFocusedInput(InputField::minutes);
        return;
    }
    const bool stored = m_actions.quickLog && m_actions.quickLog(m_skillId, *minutes, m_note->text());
    if (stored) {
        close();
        return;
    }
    const QString storageError = m_actions.storageError ? m_actions.storageError() : QString();
    setErrorMessage(storageError.isEmpty() ? QStringLiteral("Couldn’t save that entry.") : storageError);
}

void QuickLogView::close()
{
    emit closeRequested();
}

void QuickLogView::hoursEdited(const QString& text)
{
    const QString kept = QuickLogRules::filteredNumber(text, QuickLogRules::hoursFieldLength);
    if (kept != text) {
        m_hours->setText(kept); // comes back here with the kept text
        return;
    }
    setErrorMessage(std::nullopt);
    refreshDurationControls();
}

void QuickLogView::minutesEdited(const QString& text)
{
    const QString kept = QuickLogRules::filteredNumber(text, QuickLogRules::minutesFieldLength);
    if (kept != text) {
        m_minutes->setText(kept);
        return;
    }
    setErrorMessage(std::nullopt);
    refreshDurationControls();
}

void QuickLogView::noteEdited(const QString& text)
{
    const QString kept = QuickLogRules::limitedNote(text);
    if (kept != text) {
        m_note->setText(kept);
        return;
    }
    const std::optional<QString> counter = QuickLogRules::noteCounter(kept);
    m_noteCounter->setText(counter.value_or(QString()));
    m_noteCounter->setVisible(counter.has_value());
}

void QuickLogView::refreshDurationControls()
{
    const std::optional<int> minutes = validMinutes();
    m_add->setEnabled(minutes.has_value());
    m_stepDown->setEnabled(QuickLogRules::canStepDown(minutes));
    m_stepUp->setEnabled(QuickLogRules::canStepUp(minutes));
}

void QuickLogView::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorLine->setVisible(m_errorMessage.has_value());
    updateGeometry();
    if (isWindow())
        adjustSize();
}

QLineEdit* QuickLogView::field(std::optional<InputField> input) const
{
    if (!input)
        return nullptr;
    switch (*input) {
    case InputField::hours:
        return m_hours;
    case InputField::minutes:
        return m_minutes;
    case InputField::note:
        return m_note;
    }
    return nullptr;
}

std::optional<QuickLogView::InputField> QuickLogView::focusedInput() const
{
    for (const InputField input : { InputField::hours, InputField::minutes, InputField::note }) {
        if (field(input)->hasFocus())
            return input;
    }
    return std::nullopt;
}

void QuickLogView::setFocusedInput(std::optional<InputField> input)
{
    if (QLineEdit* target = field(input)) {
        target->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        // No field: the form itself holds the focus, so the keys stay in the window.
        setFocus(Qt::OtherFocusReason);
    }
}

void QuickLogView::focusChanged(QWidget* from, QWidget* to)
{
    const auto isDuration = [this](const QWidget* widget) { return widget == m_hours || widget == m_minutes; };
    // Leaving the duration for the note or for no field settles it; moving between hours and minutes does not.
    if (isDuration(from) && !isDuration(to))
        normalizeDuration();
}

void QuickLogView::returnPressed(InputField input)
{
    switch (input) {
    case InputField::hours:
        setFocusedInput(InputField::minutes);
        break;
    case InputField::minutes:
        normalizeDuration();
        if (validMinutes())
            setFocusedInput(InputField::note);
        break;
    case InputField::note:
        logEntry();
        break;
    }
}

bool QuickLogView::eventFilter(QObject* watched, QEvent* event)
{
    const auto input = [this, watched]() -> std::optional<InputField> {
        if (watched == m_hours)
            return InputField::hours;
        if (watched == m_minutes)
            return InputField::minutes;
        if (watched == m_note)
            return InputField::note;
        return std::nullopt;
    }();
    if (input && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && isReturn(static_cast<QKeyEvent*>(event))) {
        // The field's own Return wins over the window's default action.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            returnPressed(*input);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QSize QuickLogView::sizeHint() const
{
    const QLayout* column = layout();
    const int height = column->hasHeightForWidth() ? column->heightForWidth(formWidth) : column->sizeHint().height();
    return { formWidth, height };
}

void QuickLogView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The form opens with no field focused; without a focus of its own, the window would put the caret in the
    // first field.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void QuickLogView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkWindowGlass(painter, QRectF(rect()));
}

} // namespace forvale
