#include "panel/SkillSection.h"

#include "kit/DarkUI.h"
#include "panel/CommandCenterView.h"
#include "panel/NewSkillChip.h"
#include "panel/PanelStyle.h"
#include "panel/SkillChip.h"
#include "panel/SkillEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace forvale {

namespace {

constexpr int skillSectionSpacing = 10;
constexpr int gridSpacing = 8;

QWidget* buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("modeSectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* caption = CommandCenterView::sectionLabel(QStringLiteral("CHOOSE A MODE"), header);
    caption->setObjectName(QStringLiteral("modeSectionCaption"));
    row->addWidget(caption, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QLabel* hint = PanelStyle::plainLabel(
        QStringLiteral("Switch anytime"), PanelStyle::font(9.5, QFont::Medium), DarkUI::white(0.38), header);
    hint->setObjectName(QStringLiteral("modeSectionHint"));
    row->addWidget(hint, 0, Qt::AlignVCenter);
    return header;
}

// Layouts of a widget tree that has never been shown are not active, so they pass no change of size up on their
// own: the panel would measure the section at the height it had when it was first asked. Every ancestor up to the
// window is told directly, so the next measurement reads the section as it is.
void updateGeometryUpwards(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        widget->updateGeometry();
        if (widget->isWindow())
            break;
    }
}

} // namespace

SkillSection::SkillSection(CommandCenterActions actions, QList<quint32> palette, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_palette(std::move(palette))
{
    setObjectName(QStringLiteral("skillSectionContent"));
    m_state.editorHex = m_palette.value(0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(skillSectionSpacing);
    column->addWidget(buildHeader(this));

    auto* gridHost = new QWidget(this);
    gridHost->setObjectName(QStringLiteral("skillChips"));
    m_grid = new QGridLayout(gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(gridSpacing);
    m_grid->setVerticalSpacing(gridSpacing);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnMinimumWidth(0, 10);
    m_grid->setColumnMinimumWidth(1, 10);
    column->addWidget(gridHost);

    m_newSkillChip = new NewSkillChip(gridHost);
    m_newSkillChip->setObjectName(QStringLiteral("newSkillChip"));
    connect(m_newSkillChip, &QAbstractButton::clicked, this, [this] {
        if (m_state.isOpenForNewSkill())
            closeEditor();
        else
            openEditor(std::nullopt);
    });

    m_editor = new SkillEditor(m_palette, this);
    m_editor->hide();
    connect(m_editor, &SkillEditor::nameEdited, this, &SkillSection::nameEdited);
    connect(m_editor, &SkillEditor::colourChosen, this, [this](quint32 hex) {
        m_state.editorHex = hex;
        showEditorState();
    });
    connect(m_editor, &SkillEditor::cancelRequested, this, &SkillSection::closeEditor);
    connect(m_editor, &SkillEditor::commitRequested, this, &SkillSection::commitSkillEditor);
    connect(
        m_editor, &SkillEditor::nameFocusChanged, this, [this](bool focused) { m_state.skillNameFocused = focused; });
    column->addWidget(m_editor);

    layoutGrid();
    showEditorState();
}

SkillSection* SkillSection::install(CommandCenterView& view)
{
    auto* section = new SkillSection(view.actions(), Skill::palette(), view.skillSection());
    view.skillSectionLayout()->addWidget(section);
    view.skillSection()->show();
    updateGeometryUpwards(section);
    connect(section, &SkillSection::heightMayHaveChanged, &view, &CommandCenterView::scheduleRelayout);
    return section;
}

void SkillSection::setSkills(const QList<Skill>& skills)
{
    const bool countChanged = skills.size() != m_skills.size();
    m_skills = skills;
    layoutGrid();
    if (countChanged)
        emit heightMayHaveChanged();
}

void SkillSection::setSelectedSkillId(const QString& skillId)
{
    m_selectedSkillId = skillId;
    refreshSelection();
}

void SkillSection::setCurrentSkillId(const std::optional<QString>& skillId)
{
    m_currentSkillId = skillId;
    refreshSelection();
}

QList<SkillChip*> SkillSection::chips() const
{
    return m_chipPool.mid(0, m_skills.size());
}

NewSkillChip* SkillSection::newSkillChip() const
{
    return m_skills.size() < Skill::maxCount ? m_newSkillChip : nullptr;
}

void SkillSection::layoutGrid()
{
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);

    auto* host = m_grid->parentWidget();
    // The last skill is never offered for deletion.
    const bool deletable = m_skills.size() >= 2;
    for (qsizetype i = 0; i < m_skills.size(); ++i) {
        const Skill skill = m_skills[i];
        const QString& id = skill.id();
        auto select = [this, id] { invokeAction(m_actions.selectSkill, id); };
        auto edit = [this, skill] { openEditor(skill); };
        std::function<void()> remove;
        if (deletable)
            remove = [this, id] { deleteSkill(id); };
        if (i == m_chipPool.size()) {
            auto* chip = new SkillChip(skill, false, select, edit, remove, host);
            chip->setObjectName(QStringLiteral("skillChip"));
            m_chipPool.append(chip);
        } else {
            m_chipPool[i]->setSkill(skill, select, edit, remove);
        }
        m_grid->addWidget(m_chipPool[i], int(i / 2), int(i % 2));
        m_chipPool[i]->show();
    }
    for (qsizetype i = m_skills.size(); i < m_chipPool.size(); ++i)
        m_chipPool[i]->hide();

    const qsizetype cells = m_skills.size();
    if (cells < Skill::maxCount) {
        m_grid->addWidget(m_newSkillChip, int(cells / 2), int(cells % 2));
        m_newSkillChip->show();
    } else {
        m_newSkillChip->hide();
    }
    updateGeometryUpwards(host);
    refreshSelection();
}

void SkillSection::refreshSelection()
{
    const QString current = currentId();
    // At most one chip is selected: the first with the id, should ids ever repeat.
    bool taken = false;
    for (SkillChip* chip : chips()) {
        const bool selected = !taken && chip->skill().id() == current;
        taken = taken || selected;
        chip->setSelected(selected);
    }
}

void SkillSection::openEditor(const std::optional<Skill>& skill)
{
    const bool wasShown = m_state.showSkillEditor;
    m_state.open(skill, m_palette.value(0));
    showEditorState();
    if (!wasShown)
        emit heightMayHaveChanged();
}

void SkillSection::closeEditor()
{
    const bool wasShown = m_state.showSkillEditor;
    m_state.close();
    showEditorState();
    if (wasShown)
        emit heightMayHaveChanged();
}

void SkillSection::commitSkillEditor(bool byKeyboard)
{
    const QString name = SkillEditorState::trimmedName(m_state.editorName);
    if (name.isEmpty())
        return;
    const std::optional<QString> editingId = m_state.editingSkillId;
    const quint32 hex = m_state.editorHex;
    const QList<Skill> before = m_skills;
    using SkillEdit = CommandCenterActions::SkillEdit;
    SkillEdit outcome = SkillEdit::done;
    if (editingId && m_actions.updateSkill)
        outcome = m_actions.updateSkill(*editingId, name, hex);
    else if (!editingId && m_actions.addSkill)
        outcome = m_actions.addSkill(name, hex);
    // A refusal closes the card and shows as the panel's subtitle; a save that failed keeps what was typed.
    if (outcome != SkillEdit::done)
        return;
    closeEditor();
    // The card takes the keyboard with it as it closes: left to Qt, it went to none of the controls, or to the first.
    if (QWidget* chip = byKeyboard ? chipNamedBy(editingId, name, before) : nullptr)
        chip->setFocus(Qt::OtherFocusReason);
}

QWidget* SkillSection::chipNamedBy(
    const std::optional<QString>& editingId, const QString& name, const QList<Skill>& before) const
{
    const QList<SkillChip*> shown = chips();
    const auto find = [&shown](const auto& matches) -> SkillChip* {
        const auto found = std::find_if(shown.begin(), shown.end(), matches);
        return found == shown.end() ? nullptr : *found;
    };
    if (editingId)
        return find([&](const SkillChip* chip) { return chip->skill().id() == *editingId; });
    const auto isNew = [&before](const SkillChip* chip) {
        return std::none_of(
            before.begin(), before.end(), [chip](const Skill& skill) { return skill.id() == chip->skill().id(); });
    };
    const QString key = Skill::comparisonKey(name);
    SkillChip* chip = find(isNew);
    if (!chip)
        chip = find(
            [&key](const SkillChip* shownChip) { return Skill::comparisonKey(shownChip->skill().name()) == key; });
    return chip ? static_cast<QWidget*>(chip) : newSkillChip();
}

void SkillSection::deleteSkill(const QString& id)
{
    // The chip with the keyboard, by the mode it shows and its place: chips are reused in catalogue order, so the
    // widget itself may show another mode once the deletion is published, or be hidden.
    const QList<SkillChip*> before = chips();
    const qsizetype place = before.indexOf(window()->focusWidget());
    const QString keyboardOn = place >= 0 ? before.at(place)->skill().id() : QString();
    invokeAction(m_actions.deleteSkill, id);
    if (place < 0)
        return;
    // Left to Qt, a hidden chip with the keyboard hands it to the first control as the panel is active again.
    if (QWidget* chip = chipAfterDeletion(keyboardOn, place))
        chip->setFocus(Qt::OtherFocusReason);
}

QWidget* SkillSection::chipAfterDeletion(const QString& keyboardOn, qsizetype place) const
{
    const QList<SkillChip*> shown = chips();
    const auto same = std::find_if(
        shown.begin(), shown.end(), [&keyboardOn](const SkillChip* chip) { return chip->skill().id() == keyboardOn; });
    if (same != shown.end())
        return *same;
    if (!shown.isEmpty())
        return shown.at(std::min(place, shown.size() - 1));
    return newSkillChip();
}

void SkillSection::nameEdited(const QString& text)
{
    m_state.editorName = SkillEditorState::limitedName(text);
    showEditorState();
}

void SkillSection::showEditorState()
{
    m_editor->showState(m_state);
    if (!m_state.showSkillEditor && m_editor->nameField()->hasFocus())
        m_editor->nameField()->clearFocus();
    if (m_editor->isHidden() == m_state.showSkillEditor) {
        m_editor->setVisible(m_state.showSkillEditor);
        updateGeometryUpwards(this);
    }
    m_newSkillChip->setActive(m_state.isOpenForNewSkill());
}

} // namespace forvale
