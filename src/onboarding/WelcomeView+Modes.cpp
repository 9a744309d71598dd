// Step 1: the modes as chips, removing and renaming them, and adding modes of one's own.
#include "onboarding/WelcomeView.h"

#include "kit/Color.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkScrollArea.h"
#include "kit/DarkUI.h"
#include "onboarding/WelcomeChrome.h"
#include "onboarding/WelcomeGrid.h"
#include "onboarding/WelcomeModes.h"
#include "onboarding/WelcomeText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace forvale {
namespace {

// A line edit whose Return is its own: it submits, and the window's primary button stays untouched.
class SubmitField final : public QLineEdit {
public:
    explicit SubmitField(std::function<void()> submit)
        : m_submit(std::move(submit))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            // A copy: submitting rebuilds the row, and this field with it.
            const auto submit = m_submit;
            submit();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_submit;
};

} // namespace

QWidget* WelcomeView::modesStep()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("modesStep"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    QLabel* heading = title(QStringLiteral("These are your modes"));
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    QLabel* sentence = subtitle(
        QStringLiteral("Your hours sort into these. Add your own, rename them, remove any you will not use."));
    sentence->setAlignment(Qt::AlignHCenter);
    layout->addWidget(sentence);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("modesContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(2, 0, 2, 0);
    contentLayout->setSpacing(0);
    auto* tags = new QVBoxLayout;
    tags->setContentsMargins(0, 0, 0, 0);
    contentLayout->addLayout(tags);
    m_tagsHolder = tags;
    auto* addRow = new QWidget;
    addRow->setObjectName(QStringLiteral("addRowHolder"));
    contentLayout->addWidget(addRow);
    m_addRowHolder = addRow;
    contentLayout->addStretch(1);

    auto* scroll = new DarkScrollArea;
    scroll->setObjectName(QStringLiteral("modesScroll"));
    scroll->setContent(content);
    // The list itself takes no keyboard: its controls do, and a click between them gives it back to the window.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setFocusPolicy(Qt::NoFocus);
    // The grid stands a little apart from the sentence, on top of the column's own spacing.
    layout->addSpacing(4);
    layout->addWidget(scroll, 1);
    layout->addWidget(footer(true, QStringLiteral("Continue"), true, [this] { setStep(2); }));

    rebuildCategoryTags();
    rebuildAddRow();
    return column;
}

void WelcomeView::skillsChanged()
{
    if (m_isGone)
        return;
    if (m_step == 1) {
        rebuildCategoryTags();
        return;
    }
    // The sample cards of these steps are drawn from the modes.
    if (m_step == 4 || m_step == 5 || m_step == 7)
        showColumn(buildColumn(m_step), false);
}

void WelcomeView::rebuildCategoryTags()
{
    if (!m_tagsHolder)
        return;
    // Where the keyboard was in the old grid: a mode's place (its chip or its remove button), or the add chip.
    std::optional<qsizetype> focusedMode;
    bool focusedAdd = false;
    QList<QWidget*> oldGrids;
    while (QLayoutItem* item = m_tagsHolder->takeAt(0)) {
        if (QWidget* old = item->widget())
            oldGrids.append(old);
        delete item;
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        for (QWidget* old : std::as_const(oldGrids)) {
            if (!old->isAncestorOf(focused))
                continue;
            focusedAdd = qobject_cast<WelcomeAddModeChip*>(focused) != nullptr;
            const QList<WelcomeModeChip*> chips = old->findChildren<WelcomeModeChip*>();
            for (qsizetype i = 0; i < chips.size(); ++i) {
                if (chips[i] == focused || chips[i]->isAncestorOf(focused))
                    focusedMode = i;
            }
        }
    }
    const QList<Skill> skills = m_model.skills ? m_model.skills() : QList<Skill> {};
    auto* grid = new WelcomeGrid(112, 7, 7);
    grid->setObjectName(QStringLiteral("categoryTags"));
    const bool removable = skills.size() >= 2;
    for (const Skill& skill : skills) {
        auto* chip = new WelcomeModeChip(skill, removable);
        connect(chip, &WelcomeModeChip::removeRequested, this, [this, id = skill.id()] {
            if (m_model.deleteSkill)
                m_model.deleteSkill(id);
        });
        connect(chip, &WelcomeModeChip::renameRequested, this, [this, skill] { beginRename(skill); });
        grid->addCell(chip);
    }
    m_addChip = nullptr;
    if (skills.size() < Skill::maxCount) {
        auto* add = new WelcomeAddModeChip;
        add->setTint(m_addingCategory ? std::optional<QColor>(colorFromHexRGB(m_newCategoryHex)) : std::nullopt);
        connect(add, &QAbstractButton::clicked, this, [this] {
            setAddingCategory(true);
            QTimer::singleShot(0, this, [this] {
                if (m_newCategoryField)
                    m_newCategoryField->setFocus(Qt::OtherFocusReason);
            });
        });
        grid->addCell(add);
        m_addChip = add;
    }
    m_tagsHolder->addWidget(grid);

    // The keyboard stays where it was: on the mode now in that place (the next one after a removal), else on the add
    // chip, else the last mode. Moved before the old grid goes, which would hand it to the step's first control.
    if (focusedMode || focusedAdd) {
        const QList<WelcomeModeChip*> chips = grid->findChildren<WelcomeModeChip*>();
        QWidget* target = m_addChip;
        if (focusedMode && *focusedMode < chips.size())
            target = chips[*focusedMode];
        if (!target && !chips.isEmpty())
            target = chips.last();
        if (target) {
            grid->show();
            target->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QWidget* old : std::as_const(oldGrids)) {
        // Later: a chip of the old grid may be running the click that asked for the rebuild.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
}

void WelcomeView::setAddingCategory(bool adding)
{
    if (m_addingCategory == adding)
        return;
    m_addingCategory = adding;
    rebuildAddRow();
    if (m_addChip)
        m_addChip->setTint(adding ? std::optional<QColor>(colorFromHexRGB(m_newCategoryHex)) : std::nullopt);
}

void WelcomeView::rebuildAddRow()
{
    if (!m_addRowHolder)
        return;
    delete m_addRowHolder->layout();
    // The keyboard in the row: on the swatch of the colour now chosen while the row stays open, else on the add chip.
    const QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && m_addRowHolder->isAncestorOf(focused);
    if (hadFocus && !m_addingCategory && m_addChip)
        m_addChip->setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    // Later: the row's own field or button may be running the call that asked for the rebuild.
    for (QWidget* child : m_addRowHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    m_newCategoryField = nullptr;
    m_addButton = nullptr;
    m_addRowHolder->setVisible(m_addingCategory);
    if (!m_addingCategory)
        return;

    auto* block = new QVBoxLayout(m_addRowHolder);
    block->setContentsMargins(0, 8, 0, 0);
    block->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    const QPointer<WelcomeView> self(this);
    auto* field = new SubmitField([self] {
        if (self)
            self->commitNewCategory();
    });
    field->setObjectName(QStringLiteral("newCategoryField"));
    field->setAccessibleName(QStringLiteral("Category"));
    field->setPlaceholderText(QStringLiteral("e.g. Investors, Support"));
    field->setFont(darkFieldFont());
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    field->setPalette(palette);
    field->setText(m_newCategoryName);
    connect(field, &QLineEdit::textEdited, this, &WelcomeView::newCategoryNameEdited);
    m_newCategoryField = field;
    first->addWidget(new DarkFieldWell(field, 36, DarkUI::accent()), 1);
    auto* add = new WelcomeAddButton;
    add->setEnabled(WelcomeText::isCommittable(m_newCategoryName));
    connect(add, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->commitNewCategory();
    });
    m_addButton = add;
    first->addWidget(add, 0, Qt::AlignVCenter);
    block->addLayout(first);

    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(6);
    const bool wasOnASwatch = hadFocus && qobject_cast<const WelcomeSwatch*>(focused);
    for (quint32 hex : Skill::palette()) {
        auto* swatch = new WelcomeSwatch(hex, hex == m_newCategoryHex);
        if (wasOnASwatch && hex == m_newCategoryHex)
            QTimer::singleShot(0, swatch, [swatch] { swatch->setFocus(Qt::OtherFocusReason); });
        connect(swatch, &QAbstractButton::clicked, this, [self, hex] {
            if (!self)
                return;
            self->m_newCategoryHex = hex;
            // Rebuilt on a later turn: the swatch clicked is still running its click.
            QTimer::singleShot(0, self, [self] {
                if (!self)
                    return;
                self->rebuildAddRow();
                if (self->m_addChip)
                    self->m_addChip->setTint(colorFromHexRGB(self->m_newCategoryHex));
            });
        });
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    block->addLayout(swatches);
}

void WelcomeView::newCategoryNameEdited(const QString& text)
{
    const QString kept = WelcomeText::limited(text, Skill::maxNameLength);
    if (kept != text && m_newCategoryField) {
        const int cursor = std::min(static_cast<int>(kept.size()), m_newCategoryField->cursorPosition());
        m_newCategoryField->setText(kept);
        m_newCategoryField->setCursorPosition(cursor);
    }
    m_newCategoryName = kept;
    if (m_addButton)
        m_addButton->setEnabled(WelcomeText::isCommittable(m_newCategoryName));
}

void WelcomeView::commitNewCategory()
{
    const QString name = WelcomeText::trimmed(m_newCategoryName);
    if (WelcomeText::characterCount(name) < 2)
        return;
    const quint32 hex = m_newCategoryHex;
    m_newCategoryName.clear();
    m_addingCategory = false;
    // Whatever the model decides, the row closes; it keeps the colour for the next mode.
    if (m_model.addSkill)
        m_model.addSkill(name, hex);
    rebuildAddRow();
    if (m_addChip)
        m_addChip->setTint(std::nullopt);
}

void WelcomeView::beginRename(const Skill& skill)
{
    if (!m_hostWindow || m_isGone)
        return;
    if (m_renameDialog)
        m_renameDialog->reject();
    auto* dialog = new WelcomeRenameDialog(skill.name(), m_hostWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_renameDialog = dialog;
    const QPointer<WelcomeView> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog, id = skill.id(), hex = skill.hexRGB()](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        const QString name = WelcomeText::trimmed(dialog->field()->text());
        if (name.isEmpty())
            return;
        if (self->m_model.updateSkill)
            self->m_model.updateSkill(id, WelcomeText::firstCharacters(name, Skill::maxNameLength), hex);
    });
    dialog->open();
    // Typing goes to the new name at once.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->activateWindow();
        dialog->field()->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace forvale
