#include "tracking/SkillEditorState.h"

#include "tracking/Session.h"

namespace forvale {

namespace {

// Spaces of every kind and the tab; line breaks are not white space here. Every space separator lies in the basic
// plane, so UTF-16 units can be tested one by one.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

void SkillEditorState::open(const std::optional<Skill>& skill, quint32 firstColour)
{
    editingSkillId = skill ? std::optional<QString>(skill->id()) : std::nullopt;
    editorName = skill ? skill->name() : QString();
    editorHex = skill ? skill->hexRGB() : firstColour;
    showSkillEditor = true;
}

void SkillEditorState::close()
{
    skillNameFocused = false;
    showSkillEditor = false;
    editingSkillId.reset();
    editorName.clear();
}

QString SkillEditorState::title() const
{
    return editingSkillId ? QStringLiteral("Rename mode") : QStringLiteral("Name your mode");
}

QString SkillEditorState::commitTitle() const
{
    return editingSkillId ? QStringLiteral("Save") : QStringLiteral("Add mode");
}

QString SkillEditorState::fieldAccessibleName() const
{
    return editingSkillId ? QStringLiteral("Mode name") : QStringLiteral("New mode name");
}

QString SkillEditorState::counterText() const
{
    return QString::number(graphemeCount(editorName)) + QLatin1Char('/') + QString::number(Skill::maxNameLength);
}

QString SkillEditorState::limitedName(const QString& name)
{
    // Counting only when the UTF-16 length could exceed the limit keeps typing cheap.
    if (name.size() <= Skill::maxNameLength || graphemeCount(name) <= Skill::maxNameLength)
        return name;
    return leadingGraphemes(name, Skill::maxNameLength);
}

QString SkillEditorState::trimmedName(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isBlank(name.at(begin)))
        ++begin;
    while (end > begin && isBlank(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

} // namespace forvale
