#include "panel/CommandCenterText.h"

#include "tracking/ForvaleCopy.h"
#include "platform/Vocabulary.h"
#include "tracking/DashFormat.h"
#include "tracking/Skill.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace forvale::CommandCenterText {

namespace {

using Tracker = CommandCenterState::Tracker;
using NoteKind = CommandCenterState::NoteKind;

const QString separator = QStringLiteral(" \u00B7 ");

// Outcome texts of successful operations begin with these; they are left out of the header because the header is
// for what went wrong.
const QStringList& successPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("Discarded "),
        QStringLiteral("Recovered "),
        QStringLiteral("Added "),
        QStringLiteral("Saved "),
        QStringLiteral("Deleted "),
        QStringLiteral("Moved "),
        QStringLiteral("Logged "),
        QStringLiteral("All local "),
    };
    return prefixes;
}

// `text` with the span of the skill's name, which starts right after `prefix`; all that follows the prefix when the
// name is not there (the product's own name stands for "Build").
Title nameWithin(const QString& text, qsizetype prefix, const QString& skillName)
{
    const QString name = Skill::cleanedName(skillName);
    const QStringView rest = QStringView(text).sliced(prefix);
    if (!name.isEmpty() && rest.startsWith(name, Qt::CaseInsensitive))
        return { text, prefix, name.size() };
    return { text, prefix, rest.size() };
}

} // namespace

QString duration(const CommandCenterState& state, qint64 seconds)
{
    return DashFormat::sessionDuration(std::max<qint64>(seconds, 0), state.durationStyle);
}

Title headerTitle(const CommandCenterState& state, qint64 seconds)
{
    switch (state.tracker) {
    case Tracker::idle:
        return { QStringLiteral("Ready to focus") };
    case Tracker::running: {
        if (state.welcomeBack)
            return { *state.welcomeBack };
        const QString status = ForvaleCopy::activeStatus(state.skillName);
        const Title named
            = nameWithin(status, status.size() - ForvaleCopy::modeName(state.skillName).size(), state.skillName);
        return { status + separator + duration(state, seconds), named.nameStart, named.nameLength };
    }
    case Tracker::paused: {
        const QString before = QStringLiteral("Paused (away)") + separator;
        return { before + state.skillName + separator + duration(state, seconds), before.size(),
            state.skillName.size() };
    }
    }
    return {};
}

QString headerTitle(const CommandCenterState& state)
{
    return headerTitle(state, state.activeSeconds).text;
}

bool showsNote(const QString& note, NoteKind kind)
{
    if (note.isEmpty())
        return false;
    switch (kind) {
    case NoteKind::failure:
        return true;
    case NoteKind::success:
        return false;
    case NoteKind::unspecified:
        break;
    }
    return std::none_of(successPrefixes().cbegin(), successPrefixes().cend(),
        [&](const QString& prefix) { return note.startsWith(prefix); });
}

QString headerSubtitle(const CommandCenterState& state)
{
    if (state.lastActionNote && showsNote(*state.lastActionNote, state.lastActionNoteKind))
        return *state.lastActionNote;
    switch (state.tracker) {
    case Tracker::idle:
        return QStringLiteral("Choose where your effort should go.");
    case Tracker::running:
        return QStringLiteral("Only active time counts.");
    case Tracker::paused:
        return QStringLiteral("Time is paused while you\u2019re away.");
    }
    return {};
}

Title primaryTitleParts(const CommandCenterState& state, qint64 seconds)
{
    switch (state.tracker) {
    case Tracker::idle: {
        QString mode = ForvaleCopy::modeName(state.skillName);
        const QString suffix = QStringLiteral(" mode");
        if (mode.toLower().endsWith(suffix))
            mode = mode.left(mode.size() - suffix.size()) + QStringLiteral(" Mode");
        const QString before = QStringLiteral("Enter ");
        return nameWithin(before + mode, before.size(), state.skillName);
    }
    case Tracker::running:
        return { QStringLiteral("Stop") + separator + duration(state, seconds) };
    case Tracker::paused:
        return { QStringLiteral("Stop") + separator + duration(state, seconds) + separator + QStringLiteral("paused") };
    }
    return {};
}

QString primaryTitle(const CommandCenterState& state, qint64 seconds)
{
    return primaryTitleParts(state, seconds).text;
}

QList<int> backfillChoices(int coverageMinutes)
{
    static constexpr std::array<int, 4> amounts = { 5, 10, 15, 30 };
    QList<int> choices;
    for (int amount : amounts) {
        if (coverageMinutes >= amount)
            choices.append(amount);
    }
    return choices;
}

QString backfillChipTitle(int minutes)
{
    return QString::number(minutes) + QLatin1Char('m');
}

QString hotKeyHint()
{
    return Vocabulary::adapt(QStringLiteral("\u2325\u2318B"));
}
QString footerText()
{
    return Vocabulary::adapt(QStringLiteral("Your focus history stays private on this Mac"));
}
QString quitTitle()
{
    return QStringLiteral("Quit");
}
QString quitToolTip()
{
    return Vocabulary::adapt(QStringLiteral("Quit Forvale (\u2318Q)"));
}
QString backfillLabel()
{
    return QStringLiteral("Started earlier?");
}
QString backfillToolTip()
{
    return Vocabulary::adapt(QStringLiteral("Credit time back, only if this Mac was really active."));
}
QString wrappedReadyTitle()
{
    return QStringLiteral("Your Wrapped is ready");
}
QString wrappedReadyLink()
{
    return QStringLiteral("View it  \u203A");
}
QString wrappedReadyToolTip()
{
    return QStringLiteral("Opens last week's Wrapped");
}
QString wrappedReadyAccessibleName()
{
    return QStringLiteral("Your Wrapped is ready. Opens last week's recap.");
}
QString reviewCaption()
{
    return QStringLiteral("REVIEW");
}
QString returnGlyph()
{
    return QStringLiteral("\u23CE");
}

} // namespace forvale::CommandCenterText
