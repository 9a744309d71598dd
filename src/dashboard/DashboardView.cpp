#include "dashboard/DashboardView.h"

#include "dashboard/DashPalette.h"
#include "dashboard/DashboardCard.h"
#include "dashboard/ForvaleStateChipButton.h"
#include "dashboard/HourWallCard.h"
#include "dashboard/RecentSessionsCard.h"
#include "dashboard/SkillTotalsCard.h"
#include "dashboard/StatBlock.h"
#include "kit/DarkButton.h"
#include "kit/DarkScrollArea.h"
#include "kit/DarkUI.h"
#include "kit/FocusRing.h"
#include "kit/Shapes.h"
#include "kit/PlainLabel.h"
#include "kit/Symbols.h"
#include "platform/Vocabulary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>

namespace forvale {

namespace {

constexpr int pagePadding = 14;
constexpr int pageSpacing = 10;
constexpr int tileSpacing = 8;
constexpr int insightsSpacing = 10;

// Runs a copy of the action: what it does may rebuild the widget that holds it.
void run(const std::function<void()>& action)
{
    if (const std::function<void()> copy = action)
        copy();
}

QSize hint(const QWidget* widget)
{
    return widget->sizeHint();
}

} // namespace

// ---- Header

DashboardHeader::DashboardHeader(const DashboardActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_title(plainLabel(QStringLiteral("Your hours"), DarkUI::font(20, QFont::DemiBold), Qt::white, this))
    , m_start(new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Start building"), this))
    , m_chip(new ForvaleStateChipButton(Skill::defaults().constFirst(), QString(), false, actions.toggleForvale, this))
    , m_logTime(new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Log time"), this))
    , m_wrapped(new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Wrapped"), this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_title->setAccessibleName(m_title->text());
    m_title->setAccessibleDescription(QStringLiteral("Header"));
    m_wrapped->setToolTip(Vocabulary::adapt(QStringLiteral("A recap of your work, computed on this Mac")));
    connect(m_start, &QPushButton::clicked, this, [toggle = actions.toggleForvale] { run(toggle); });
    connect(m_logTime, &QPushButton::clicked, this, [open = actions.openQuickLog] { run(open); });
    connect(m_wrapped, &QPushButton::clicked, this, [open = actions.openWrapped] { run(open); });
    // Hidden, with a stand-in skill, until the first `setChip`.
    m_chip->hide();
}

void DashboardHeader::setIdle(bool idle)
{
    if (idle == m_idle)
        return;
    m_idle = idle;
    m_start->setVisible(idle);
    m_chip->setVisible(!idle);
    updateGeometry();
    relayout();
}

void DashboardHeader::setChip(const DashboardChip& chip)
{
    const int width = hint(m_chip).width();
    m_chip->setValues(chip.skill, chip.elapsed, chip.paused);
    if (hint(m_chip).width() != width) {
        updateGeometry();
        relayout();
    }
}

QWidget* DashboardHeader::control() const
{
    return m_idle ? static_cast<QWidget*>(m_start) : static_cast<QWidget*>(m_chip);
}

bool DashboardHeader::fitsOneRow(int width) const
{
    const int needed = hint(m_title).width() + titleSpacing + hint(control()).width() + buttonSpacing
        + hint(m_logTime).width() + buttonSpacing + hint(m_wrapped).width();
    return needed <= width;
}

int DashboardHeader::heightForWidth(int width) const
{
    const int buttons = std::max(hint(m_logTime).height(), hint(m_wrapped).height());
    if (fitsOneRow(width))
        return std::max({ hint(m_title).height(), hint(control()).height(), buttons });
    const int first = std::max(hint(m_title).height(), m_idle ? 0 : hint(m_chip).height());
    const int second = std::max(buttons, m_idle ? hint(m_start).height() : 0);
    return first + rowSpacing + second;
}

QSize DashboardHeader::sizeHint() const
{
    const int width = hint(m_title).width() + titleSpacing + hint(control()).width() + buttonSpacing
        + hint(m_logTime).width() + buttonSpacing + hint(m_wrapped).width();
    return { width, heightForWidth(width) };
}

QSize DashboardHeader::minimumSizeHint() const
{
    // The one-row layout's height, and the header grows to its height at the real width (heightForWidth): the
    // page's scroll area scrolls whenever the content's smallest height exceeds it, and the two-row height here made
    // it scroll a page that fits its window.
    return { hint(m_title).width(), heightForWidth(QWIDGETSIZE_MAX) };
}

void DashboardHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DashboardHeader::relayout()
{
    const int width = this->width();
    m_wide = fitsOneRow(width);
    const auto place = [](QWidget* widget, int x, int rowTop, int rowHeight) {
        const QSize size = hint(widget);
        widget->setGeometry(x, rowTop + (rowHeight - size.height()) / 2, size.width(), size.height());
    };
    if (m_wide) {
        const int row = heightForWidth(width);
        place(m_title, 0, 0, row);
        int x = width - hint(m_wrapped).width();
        place(m_wrapped, x, 0, row);
        x -= buttonSpacing + hint(m_logTime).width();
        place(m_logTime, x, 0, row);
        x -= buttonSpacing + hint(control()).width();
        place(control(), x, 0, row);
        return;
    }
    const int first = std::max(hint(m_title).height(), m_idle ? 0 : hint(m_chip).height());
    place(m_title, 0, 0, first);
    if (!m_idle)
        place(m_chip, width - hint(m_chip).width(), 0, first);
    const int top = first + rowSpacing;
    const int second
        = std::max({ hint(m_logTime).height(), hint(m_wrapped).height(), m_idle ? hint(m_start).height() : 0 });
    int x = 0;
    for (QWidget* button :
        { static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_logTime), static_cast<QWidget*>(m_wrapped) }) {
        if (button == m_start && !m_idle)
            continue;
        place(button, x, top, second);
        x += hint(button).width() + buttonSpacing;
    }
}

// ---- View

DashboardView::DashboardView(DashboardController::Services services, DashboardActions actions, QWidget* parent)
    : DashboardGlass(parent)
    , m_actions(std::move(actions))
    , m_controller(new DashboardController(std::move(services), this))
    , m_header(new DashboardHeader(m_actions))
    , m_warning(new DashboardCard)
    , m_warningText(plainLabel({}, DarkUI::font(12, QFont::Medium), DarkUI::white(0.86)))
    , m_wall(new HourWallCard)
    , m_skills(new SkillTotalsCard)
    , m_recent(new RecentSessionsCard([this] { run(m_actions.toggleForvale); }))
    , m_insights(new QBoxLayout(QBoxLayout::LeftToRight))
    , m_startShortcut(new QShortcut(QKeySequence(Qt::ALT | Qt::META | Qt::Key_B), this))
{
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setFixedHeight(fixedHeight);
    setFocusPolicy(Qt::ClickFocus);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // No empty strip under the window manager's title bar, which already holds the window's title and buttons.
    auto* scroll = new DarkScrollArea(this);
    root->addWidget(scroll, 1);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(pageSpacing);
    column->addWidget(m_header);

    // The warning: the symbol beside the message, which wraps onto as many lines as it needs.
    auto* warningRow = new QHBoxLayout;
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(8);
    auto* symbol = new QLabel(m_warning);
    symbol->setPixmap(Symbols::pixmap(
        QStringLiteral("exclamationmark.triangle.fill"), 12, DashPalette::amber, QFont::Normal, devicePixelRatioF()));
    warningRow->addWidget(symbol, 0, Qt::AlignTop);
    m_warningText->setParent(m_warning);
    m_warningText->setWordWrap(true);
    warningRow->addWidget(m_warningText, 1, Qt::AlignTop);
    m_warning->contentLayout()->addLayout(warningRow);
    m_warning->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_warning->hide();
    column->addWidget(m_warning);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(tileSpacing);
    for (const StatBlockState& state : m_controller->statBlocks()) {
        auto* tile = new StatBlock(state, page);
        tiles->addWidget(tile, 1, Qt::AlignTop);
        m_tiles.append(tile);
    }
    column->addLayout(tiles);

    m_wall->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(m_wall);

    m_insights->setSpacing(insightsSpacing);
    // Side by side the recent runs get a little more: their heading carries a count and a total.
    m_insights->addWidget(m_skills, 10);
    m_insights->addWidget(m_recent, 11);
    column->addLayout(m_insights);
    column->addStretch(1);
    scroll->setContent(page);
    // The buttons Tab reaches show it by the kit's ring, which scrolls with the page; one reached out of sight comes
    // into view. The page itself is no stop: it would take the keyboard without showing it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setFocusPolicy(Qt::NoFocus);
    auto* ring = new FocusRing(page, [](const QWidget& control, qreal grow) {
        if (qobject_cast<const ForvaleStateChipButton*>(&control))
            return capsule(QRectF(control.rect()).adjusted(-grow, -grow, grow, grow));
        return FocusRing::kitShape(control, grow);
    });
    ring->followKeyboard([](const QWidget& control) { return qobject_cast<const QAbstractButton*>(&control); });
    connect(qApp, &QApplication::focusChanged, ring, [scroll, page](QWidget*, QWidget* now) {
        if (now && page->isAncestorOf(now))
            scroll->ensureWidgetVisible(now, 16, 16);
    });
    m_ring = ring;

    // The start button's keys, while the window has the focus and nothing runs.
    m_startShortcut->setContext(Qt::WindowShortcut);
    connect(m_startShortcut, &QShortcut::activated, this, [this] {
        if (m_controller->isIdle())
            run(m_actions.toggleForvale);
    });

    connect(m_controller, &DashboardController::figuresChanged, this, &DashboardView::showFigures);
    connect(m_controller, &DashboardController::liveChanged, this, &DashboardView::showLive);
    connect(m_controller, &DashboardController::warningChanged, this, &DashboardView::showWarning);
    showFigures();
    showLive();
    showWarning();
}

QString DashboardView::warningText() const
{
    return m_warning->isHidden() ? QString() : m_warningText->text();
}

bool DashboardView::insightsSideBySide() const
{
    return m_insights->direction() == QBoxLayout::LeftToRight;
}

void DashboardView::showEvent(QShowEvent* event)
{
    DashboardGlass::showEvent(event);
    // The window holds the keyboard until the user aims it: the first Tab reaches the first button, which the
    // window would otherwise take unseen as it opens.
    if (!event->spontaneous() && !window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
    // Coming on screen (not back from being minimised): the history is read afresh.
    if (!event->spontaneous())
        m_controller->load();
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    DashboardGlass::resizeEvent(event);
    arrangeInsights();
}

void DashboardView::arrangeInsights()
{
    // The page's width, less the scroll bar that a full page shows.
    const int available = width() - 2 * pagePadding - DarkScrollArea::scrollBarWidth;
    // Side by side only where both cards show their names and figures whole; each then keeps at least that width
    // and the rest is shared. Otherwise they stack, each as wide as the page.
    const int skillTotals = m_skills->wholeWidth();
    const int recentSessions = m_recent->wholeWidth();
    const bool sideBySide = available >= skillTotals + insightsSpacing + recentSessions;
    m_skills->setMinimumWidth(sideBySide ? skillTotals : 0);
    m_recent->setMinimumWidth(sideBySide ? recentSessions : 0);
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_insights->direction() != direction)
        m_insights->setDirection(direction);
}

void DashboardView::showFigures()
{
    const DashboardFigures& figures = m_controller->figures();
    const DurationStyle style = m_controller->style();
    const auto states = m_controller->statBlocks();
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setState(states.at(static_cast<std::size_t>(i)));
    m_skills->setTotals(figures.skillTotals, style);
    m_recent->setContent(
        figures.recentRuns, figures.catalogue, figures.sessionCount, figures.loggedSeconds, style, figures.day);
    arrangeInsights();
}

void DashboardView::showLive()
{
    const bool idle = m_controller->isIdle();
    m_header->setIdle(idle);
    if (!idle)
        m_header->setChip(m_controller->chip());
    m_startShortcut->setEnabled(idle);
    m_wall->setState(m_controller->hourWall());
}

void DashboardView::showWarning()
{
    const std::optional<QString> warning = m_controller->warning();
    m_warningText->setText(warning.value_or(QString()));
    m_warning->setAccessibleName(warning ? QStringLiteral("Data warning: ") + *warning : QString());
    m_warning->setVisible(warning.has_value());
}

} // namespace forvale
