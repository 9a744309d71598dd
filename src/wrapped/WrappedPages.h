#pragma once

#include "recap/WrappedPeriod.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace forvale {

class MotionClock;
class WrappedCardChrome;
struct WrappedStats;

// What every page builder is given besides the figures.
struct WrappedPageEnvironment {
    MotionClock& clock;
    DurationStyle style = DurationStyle::natural;
    LocaleCalendar calendar = LocaleCalendar();
    QDate today; // in the calendar's zone
};

// The recap's page builders and the small pieces they share. Each builder makes its whole page, chrome included;
// the page is rebuilt (and its entrances play) whenever it comes on screen.
namespace WrappedPages {

// The top skill's colour (of the first row of hours), none without rows; the accent is that colour, else violet.
std::optional<QColor> topSkillColor(const WrappedStats& stats);
QColor accent(const WrappedStats& stats);

// The small spaced heading of a page: with a tint, the tint lightened toward white by 0.35 at 0.95; else white 0.6.
QLabel* kicker(const QString& text, const std::optional<QColor>& tint);
QColor kickerColor(const std::optional<QColor>& tint);
// A dim one-line footnote.
QLabel* quietLine(const QString& text);

// A card whose content is centred in its height, padded by the chrome; its layout is returned through `content`.
WrappedCardChrome* centredCard(const std::optional<QColor>& tint, QVBoxLayout*& content);

QWidget* hero(const WrappedStats& stats, const WrappedPageEnvironment& environment);
QWidget* skills(const WrappedStats& stats, const WrappedPageEnvironment& environment);
QWidget* persona(const WrappedStats& stats, const WrappedPageEnvironment& environment);
QWidget* highPoints(const WrappedStats& stats, const WrappedPageEnvironment& environment);
QWidget* narrative(const WrappedStats& stats, const QString& sentence, const WrappedPageEnvironment& environment);
QWidget* notes(const WrappedStats& stats, const WrappedPageEnvironment& environment);
QWidget* rhythm(const WrappedStats& stats, const WrappedPageEnvironment& environment);
QWidget* when(const WrappedStats& stats, const WrappedPageEnvironment& environment);
// The summary page's state and actions, owned by the window.
struct SummaryActions {
    bool copied = false;
    std::optional<QString> feedback;
    std::function<void()> copy;
    std::function<void()> save;
};
// "Made on this Mac, ready to share" in this platform's words.
QString summaryStandingLine();
QWidget* summary(const WrappedStats& stats, const WrappedPageEnvironment& environment, const SummaryActions& actions);
QWidget* milestones(const WrappedStats& stats, const WrappedPageEnvironment& environment);
// A page's cards: a top-aligned column in the chrome.
WrappedCardChrome* topCard(const std::optional<QColor>& tint, int spacing, QVBoxLayout*& content);
// The page of a period without sessions; the button "Enter Forvale" only with a start action.
QWidget* empty(bool historyIsEmpty, WrappedPeriod period, std::function<void()> startForvale,
    const WrappedPageEnvironment& environment);

} // namespace WrappedPages

} // namespace forvale
