#include "wrapped/WrappedView.h"

#include "kit/DarkButton.h"
#include "kit/FocusRing.h"
#include "kit/MenuBarIcon.h"
#include "kit/Shapes.h"
#include "kit/MotionClock.h"
#include "tracking/TrackerCore.h"
#include "tracking/AppSettings.h"
#include "platform/SavePanel.h"
#include "recap/NoteNarrative.h"
#include "tracking/DashFormat.h"
#include "wrapped/AmbientDotField.h"
#include "wrapped/LabelPaintCache.h"
#include "wrapped/RhythmMap.h"
#include "wrapped/WrappedCardChrome.h"
#include "wrapped/WrappedGlass.h"
#include "wrapped/WrappedPageStack.h"
#include "wrapped/WrappedPager.h"
#include "wrapped/WrappedPages.h"
#include "wrapped/WrappedPeriodPicker.h"
#include "wrapped/WrappedShareCard.h"
#include "wrapped/WrappedStatsSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace forvale {

namespace {

// The window's clock with motion turned off: a page rebuilt in place (new figures for the page already shown) is
// drawn finished, without playing its entrances again.
class StillMotionClock final : public MotionClock {
public:
    explicit StillMotionClock(MotionClock& clock)
        : m_clock(clock)
    {
    }
    double now() const override { return m_clock.now(); }
    bool reduceMotion() const override { return true; }
    MotionTimer* createTimer(QObject* owner, std::function<void()> fire) override
    {
        return m_clock.createTimer(owner, std::move(fire));
    }

private:
    MotionClock& m_clock;
};

} // namespace

WrappedView::WrappedView(WrappedServices services, std::optional<WrappedPeriod> initialPeriod, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_initialPeriod(initialPeriod)
    , m_source(new WrappedStatsSource(m_services.computeInBackground, this))
    , m_stillClock(std::make_unique<StillMotionClock>(m_services.clock))
{
    setObjectName(QStringLiteral("wrappedView"));
    setFixedSize(viewWidth, viewHeight);
    setAttribute(Qt::WA_StyledBackground, false);

    m_glass = new WrappedGlass(std::nullopt, this);
    m_dots = new AmbientDotField(m_services.clock, this);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    const QPointer<WrappedView> self(this);
    m_picker = new WrappedPeriodPicker([self](WrappedPeriod period) {
        if (self)
            self->choosePeriod(period);
    });
    column->addWidget(m_picker, 0, Qt::AlignHCenter);
    m_pageStack = new WrappedPageStack(m_services.clock);
    column->addWidget(m_pageStack, 1);
    m_pager = new WrappedPager([self](int step) {
        if (self)
            self->turn(step);
    });
    m_pager->hide();
    column->addWidget(m_pager);
    LabelPaintCache::cacheLabels(m_content);

    // The view holds the keyboard while no control does: the first Tab reaches the first segment. The controls show
    // it by the kit's ring, drawn over the whole view.
    setFocusPolicy(Qt::ClickFocus);
    m_ring = new FocusRing(this, &WrappedView::ringShape);
    m_ring->followKeyboard([](const QWidget& control) { return qobject_cast<const QAbstractButton*>(&control); });

    connect(m_source, &WrappedStatsSource::ready, this, [this] {
        evaluate();
        if (m_reloadWaiting)
            reload();
    });
    connect(&m_services.tracker, &TrackerCore::sessionsChanged, this, [this] { reload(); });
    // Nothing is computed for a window that has not read the history yet.
    const auto settingChanged = [this] {
        if (m_source->version() > 0)
            evaluate();
    };
    connect(&m_services.settings, &AppSettings::dailyGoalHoursChanged, this, settingChanged);
    connect(&m_services.settings, &AppSettings::durationStyleChanged, this, settingChanged);
    m_pageAheadStep = m_services.clock.createTimer(this, [this] { stepPageAhead(); });
}

WrappedView::~WrappedView()
{
    // The pages go first: they may hold the still clock, which goes with the members.
    delete m_content;
    m_pagesAhead.clear();
}

bool WrappedView::isHistoryEmpty() const
{
    return m_source->history().isEmpty();
}

QWidget* WrappedView::currentPage() const
{
    return m_pageStack->page();
}

void WrappedView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Not for a window that only comes back from being minimised.
    if (event->spontaneous())
        return;
    // The window holds the keyboard until the user aims it, which it would otherwise give unseen to the first segment.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
    // The work ahead stops while the window is hidden, and goes on from where it was.
    m_pageAheadStep->start(pageAheadDelay, false);
    openingReload();
}

QPainterPath WrappedView::ringShape(const QWidget& control, qreal grow)
{
    // The kit's buttons have their own outline; the chevrons are circles and the recap's other buttons (the period
    // segments, the rhythm map's years) pills.
    if (qobject_cast<const DarkButton*>(&control))
        return FocusRing::kitShape(control, grow);
    const QRectF bounds = QRectF(control.rect()).adjusted(-grow, -grow, grow, grow);
    if (qobject_cast<const PagerChevron*>(&control)) {
        QPainterPath circle;
        circle.addEllipse(bounds);
        return circle;
    }
    return capsule(bounds);
}

QList<QWidget*> WrappedView::tabStops() const
{
    QList<QWidget*> stops;
    const auto add = [&stops](QWidget* control) {
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            stops.push_back(control);
    };
    for (PeriodSegment* segment : m_picker->segments())
        add(segment);
    if (QWidget* page = m_pageStack->page()) {
        // The page's buttons as they read: row by row, left to right.
        QList<QAbstractButton*> buttons = page->findChildren<QAbstractButton*>();
        const auto at = [page](const QWidget* button) { return button->mapTo(page, QPoint(0, 0)); };
        std::stable_sort(buttons.begin(), buttons.end(), [&](const QWidget* a, const QWidget* b) {
            const QPoint p = at(a);
            const QPoint q = at(b);
            return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
        });
        for (QAbstractButton* button : std::as_const(buttons))
            add(button);
    }
    add(m_pager->previous());
    add(m_pager->next());
    return stops;
}

bool WrappedView::focusNextPrevChild(bool next)
{
    // The view's own order rather than Qt's chain, which has the segments and pages in the order they were made.
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty())
        return false;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void WrappedView::resizeEvent(QResizeEvent*)
{
    m_glass->setGeometry(rect());
    m_dots->setGeometry(rect());
    m_content->setGeometry(rect());
}

void WrappedView::openingReload()
{
    if (!m_pickedOpeningPeriod)
        m_awaitingOpening = true;
    reload();
    if (m_services.markLastWeekSeen)
        m_services.markLastWeekSeen();
}

void WrappedView::reload()
{
    // A long history's figures take a second and more to compute: a program announcing its lines more often than
    // that would otherwise start one computation after another, none of them ever shown.
    if (m_source->isComputing()) {
        m_reloadWaiting = true;
        return;
    }
    m_reloadWaiting = false;
    m_source->setHistory(m_services.sessions ? m_services.sessions() : SessionHistory());
    evaluate();
}

void WrappedView::choosePeriod(WrappedPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    m_picker->setSelection(period);
    evaluate();
}

void WrappedView::turn(int step)
{
    m_deck.turn(step);
    showCurrentPage();
}

void WrappedView::evaluate()
{
    const WrappedStats::Context context = m_services.context();
    if (m_awaitingOpening) {
        // The opening needs this week's and last week's figures when no period was asked for.
        WrappedPeriod opening = m_initialPeriod.value_or(WrappedPeriod::week);
        if (!m_initialPeriod) {
            const auto week = m_source->stats(WrappedPeriod::week, context);
            const auto lastWeek = m_source->stats(WrappedPeriod::lastWeek, context);
            if (!week || !lastWeek)
                return;
            opening = openingPeriod(std::nullopt, week->sessionCount, lastWeek->sessionCount);
        }
        m_period = opening;
        m_picker->setSelection(opening);
    }

    const std::shared_ptr<const WrappedStats> stats = m_source->stats(m_period, context);
    if (!stats)
        return;
    m_stats = stats;
    if (m_awaitingOpening) {
        m_awaitingOpening = false;
        m_pickedOpeningPeriod = true;
        m_deck.open(m_period, cardsFor(*stats, m_period, m_narrative));
    } else if (m_deck.period() != m_period) {
        m_deck.changePeriod(m_period, cardsFor(*stats, m_period, m_narrative));
        m_copied = false;
        m_shareFeedback.reset();
        ++m_summaryRevision;
    } else {
        m_deck.setCards(cardsFor(*stats, m_period, m_narrative));
    }
    askForNarrative(*stats);
    showCurrentPage();
}

void WrappedView::askForNarrative(const WrappedStats& stats)
{
    const std::pair<WrappedPeriod, quint64> key { stats.period, m_source->version() };
    if (m_narrativeKey == key)
        return;
    m_narrativeKey = key;
    if (!NoteNarrative::isAvailable(m_services.languageModel) || !stats.noteDigest) {
        if (m_narrative.sentence || m_narrative.period) {
            m_narrative = {};
            m_deck.setCards(cardsFor(stats, m_period, m_narrative));
        }
        return;
    }
    const DurationStyle style = m_services.context().durationStyle;
    const QString hours = DashFormat::inlineHours(stats.totalHours, style);
    const std::optional<QString> topSkill
        = stats.skillHours.isEmpty() ? std::nullopt : std::optional<QString>(stats.skillHours.first().skill.name());
    const QStringList notes = stats.noteDigest->allNotes;
    LanguageModel& model = m_services.languageModel;
    const QPointer<WrappedView> self(this);
    m_services.askModelInBackground([self, key, &model, hours, topSkill, notes] {
        std::optional<QString> sentence = NoteNarrative::weekly(model, key.first, hours, topSkill, notes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, sentence = std::move(sentence)] {
                // An answer for a period or a history no longer shown is dropped.
                if (!self || self->m_narrativeKey != key || self->m_period != key.first || !self->m_stats)
                    return;
                self->m_narrative = sentence ? WrappedNarrative { sentence, key.first } : WrappedNarrative {};
                self->m_deck.setCards(cardsFor(*self->m_stats, self->m_period, self->m_narrative));
                self->showCurrentPage();
            },
            Qt::QueuedConnection);
    });
}

void WrappedView::showCurrentPage()
{
    if (!m_stats)
        return;
    const WrappedStats& stats = *m_stats;
    const std::optional<QColor> tint = WrappedPages::topSkillColor(stats);
    m_glass->setTint(tint);

    const int count = int(m_deck.cards().size());
    m_pager->setVisible(count >= 2);
    m_pager->setPosition(count, m_deck.index());

    const QString identity = m_deck.identity();
    const bool empty = m_deck.cards().isEmpty();
    if (identity == m_shownIdentity && m_shownStats == m_stats && m_shownEmpty == empty
        && m_shownRevision == m_summaryRevision)
        return;
    const bool samePage = identity == m_shownIdentity;
    MotionClock& clock = samePage ? *m_stillClock : m_services.clock;
    QWidget* page = nullptr;
    if (empty) {
        std::function<void()> start;
        if (m_services.startForvale) {
            const QPointer<WrappedView> self(this);
            start = [self] {
                if (self && self->m_services.startForvale) {
                    const std::function<void()> startForvale = self->m_services.startForvale;
                    startForvale();
                }
            };
        }
        const WrappedStats::Context context = m_services.context();
        page = WrappedPages::empty(isHistoryEmpty(), m_deck.period(), std::move(start),
            WrappedPageEnvironment {
                clock, context.durationStyle, context.calendar, context.calendar.localDate(context.now) });
    } else {
        page = samePage ? nullptr : takePageAhead(identity);
        if (!page)
            page = buildPage(*m_deck.currentCard(), stats, clock);
    }
    // A new page turns in; the figures of the page shown only redraw it.
    LabelPaintCache::cacheLabels(page);
    // Its buttons take the keyboard by Tab only, as every control here (the rhythm map's years, made again with each
    // year shown, so already). A button of the page shown that had it (a
    // copy rebuilds the page) hands it to its namesake on the new page, the view holding it in between.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::TabFocus);
    QWidget* focused = window()->focusWidget();
    const bool pageHadKeyboard = focused && m_pageStack->isAncestorOf(focused);
    const QString focusedName = pageHadKeyboard ? focused->objectName() : QString();
    if (pageHadKeyboard)
        setFocus(Qt::OtherFocusReason);
    m_pageStack->setPage(page, m_deck.direction(), !samePage && !m_shownIdentity.isEmpty());
    if (auto* namesake = focusedName.isEmpty() ? nullptr : page->findChild<QWidget*>(focusedName); namesake && samePage)
        namesake->setFocus(Qt::OtherFocusReason);
    m_shownIdentity = identity;
    m_shownStats = m_stats;
    m_shownEmpty = empty;
    m_shownRevision = m_summaryRevision;
    // Once this page's turn and entrances are over.
    m_pageAheadStep->start(pageAheadDelay, false);
}

WrappedView::PageSource WrappedView::pageSource() const
{
    const WrappedStats::Context context = m_services.context();
    return PageSource { m_stats, m_summaryRevision, m_narrative.sentence, context.calendar.localDate(context.now) };
}

QStringList WrappedView::pagesAhead() const
{
    QStringList identities;
    for (const PageAhead& ahead : m_pagesAhead)
        identities.append(ahead.identity);
    return identities;
}

QWidget* WrappedView::pageAhead(const QString& identity) const
{
    const auto found = std::find_if(
        m_pagesAhead.begin(), m_pagesAhead.end(), [&](const PageAhead& ahead) { return ahead.identity == identity; });
    return found == m_pagesAhead.end() ? nullptr : found->page.get();
}

int WrappedView::pageAheadDrawnTo(const QString& identity) const
{
    const auto found = std::find_if(
        m_pagesAhead.begin(), m_pagesAhead.end(), [&](const PageAhead& ahead) { return ahead.identity == identity; });
    return found == m_pagesAhead.end() ? -1 : found->drawnTo;
}

QWidget* WrappedView::takePageAhead(const QString& identity)
{
    const PageSource source = pageSource();
    const auto found = std::find_if(m_pagesAhead.begin(), m_pagesAhead.end(),
        [&](const PageAhead& ahead) { return ahead.identity == identity && ahead.source == source; });
    if (found == m_pagesAhead.end())
        return nullptr;
    QWidget* page = found->page.release();
    m_pagesAhead.erase(found);
    return page;
}

void WrappedView::stepPageAhead()
{
    if (!m_stats || !isVisible())
        return;
    // Not while a turn draws its frames.
    if (m_pageStack->isTurning()) {
        m_pageAheadStep->start(pageAheadGap, false);
        return;
    }
    // The next page first, then the one before; pages no longer beside the one shown, or built from other figures,
    // go, however far they were drawn.
    QStringList beside;
    for (const int step : { 1, -1 }) {
        const int index = m_deck.index() + step;
        if (index >= 0 && index < m_deck.cards().size())
            beside.append(m_deck.identityAt(index));
    }
    const PageSource source = pageSource();
    std::erase_if(m_pagesAhead,
        [&](const PageAhead& ahead) { return ahead.source != source || !beside.contains(ahead.identity); });
    for (const QString& identity : beside) {
        const auto found = std::find_if(m_pagesAhead.begin(), m_pagesAhead.end(),
            [&](const PageAhead& ahead) { return ahead.identity == identity; });
        if (found == m_pagesAhead.end()) {
            const auto count = static_cast<int>(m_deck.cards().size());
            int at = 0;
            while (at < count && m_deck.identityAt(at) != identity)
                ++at;
            std::unique_ptr<QWidget> page(buildPage(m_deck.cards().at(at), *m_stats, m_services.clock));
            LabelPaintCache::cacheLabels(page.get());
            page->resize(m_pageStack->size());
            m_pagesAhead.push_back(PageAhead { identity, source, std::move(page) });
            m_pageAheadStep->start(pageAheadPartGap, false);
            return;
        }
        if (!isWholeAhead(*found)) {
            drawPartAhead(*found);
            // The other page later, so that neither holds the window up for long.
            m_pageAheadStep->start(isWholeAhead(*found) ? pageAheadGap : pageAheadPartGap, false);
            return;
        }
    }
}

bool WrappedView::isWholeAhead(const PageAhead& ahead) const
{
    if (ahead.drawnTo < ahead.page->height())
        return false;
    const qreal ratio = m_pageStack->devicePixelRatioF();
    const QList<RhythmYearMap*> maps = ahead.page->findChildren<RhythmYearMap*>();
    return std::all_of(
        maps.begin(), maps.end(), [ratio](const RhythmYearMap* map) { return map->isDrawnAhead(ratio); });
}

void WrappedView::drawPartAhead(PageAhead& ahead)
{
    // Drawn unshown, at the display's resolution, a band at a time: its layouts, its texts' shapes and glyphs, its
    // labels' pixmaps and its chrome's surface are then made, and only its entrances (which start once it is shown)
    // and what is left of it are drawn when it turns in. The band's pixels themselves are not kept.
    QWidget& page = *ahead.page;
    const qreal ratio = m_pageStack->devicePixelRatioF();
    if (ahead.drawnTo >= page.height()) {
        // Then what enters by its own animation, which the bands leave out while it is hidden: the year map's surface,
        // a part at a time, so that its entrance only composes it.
        for (RhythmYearMap* map : page.findChildren<RhythmYearMap*>()) {
            if (!map->isDrawnAhead(ratio)) {
                map->drawPartAhead(pageAheadMapPartPixels, ratio);
                return;
            }
        }
        return;
    }
    const int bandHeight
        = std::max(1, static_cast<int>(pageAheadBandPixels / (std::max(1, page.width()) * ratio * ratio)));
    const QRect band(0, ahead.drawnTo, page.width(), std::min(bandHeight, page.height() - ahead.drawnTo));
    const QSize pixels = (QSizeF(page.width(), bandHeight) * ratio).toSize();
    if (m_bandAhead.size() != pixels || m_bandAhead.devicePixelRatio() != ratio) {
        m_bandAhead = QPixmap(pixels);
        m_bandAhead.setDevicePixelRatio(ratio);
        m_bandAhead.fill(Qt::transparent);
    }
    page.render(&m_bandAhead, QPoint(), QRegion(band), QWidget::DrawChildren);
    ahead.drawnTo = band.bottom() + 1;
}

QWidget* WrappedView::buildPage(WrappedCard card, const WrappedStats& stats, MotionClock& clock)
{
    const WrappedStats::Context context = m_services.context();
    const WrappedPageEnvironment environment { clock, context.durationStyle, context.calendar,
        context.calendar.localDate(context.now) };
    switch (card) {
    case WrappedCard::hero:
        return WrappedPages::hero(stats, environment);
    case WrappedCard::skills:
        return WrappedPages::skills(stats, environment);
    case WrappedCard::persona:
        return WrappedPages::persona(stats, environment);
    case WrappedCard::summary: {
        const QPointer<WrappedView> self(this);
        return WrappedPages::summary(stats, environment,
            WrappedPages::SummaryActions { m_copied, m_shareFeedback,
                [self] {
                    if (self)
                        self->copyImage();
                },
                [self] {
                    if (self)
                        self->saveImage();
                } });
    }
    case WrappedCard::rhythm:
        return WrappedPages::rhythm(stats, environment);
    case WrappedCard::when:
        return WrappedPages::when(stats, environment);
    case WrappedCard::superlatives:
        return WrappedPages::highPoints(stats, environment);
    case WrappedCard::milestones:
        return WrappedPages::milestones(stats, environment);
    case WrappedCard::narrative:
        if (m_narrative.sentence)
            return WrappedPages::narrative(stats, *m_narrative.sentence, environment);
        break;
    case WrappedCard::notes:
        if (stats.noteDigest)
            return WrappedPages::notes(stats, environment);
        break;
    default:
        break;
    }
    // Pages still to come: their chrome and heading.
    auto* chrome = new WrappedCardChrome(WrappedPages::topSkillColor(stats));
    chrome->setObjectName(cardName(card) + QStringLiteral("Page"));
    chrome->contentLayout()->addWidget(WrappedPages::kicker(cardName(card).toUpper(), WrappedPages::accent(stats)));
    return chrome;
}

std::optional<QByteArray> WrappedView::renderPoster() const
{
    if (!m_stats)
        return std::nullopt;
    const WrappedStats::Context context = m_services.context();
    return WrappedShareCard::renderPNG(WrappedShareCard::Content { *m_stats, context.durationStyle, context.calendar,
        context.calendar.localDate(context.now), MenuBarIcon::applicationIcon() });
}

void WrappedView::summaryChanged()
{
    ++m_summaryRevision;
    showCurrentPage();
}

void WrappedView::copyImage()
{
    const std::optional<QByteArray> png = renderPoster();
    if (!png) {
        m_shareFeedback = renderFailed;
        summaryChanged();
        return;
    }
    if (!m_services.copyPNG || !m_services.copyPNG(*png)) {
        m_shareFeedback = copyFailed;
        summaryChanged();
        return;
    }
    m_shareFeedback.reset();
    m_copied = true;
    // Each copy turns the label back on its own, whatever redrew the page meanwhile; none is cancelled, so after
    // two quick copies the label returns with the first.
    m_services.clock.after(this, copiedSeconds, [this] {
        if (m_copied) {
            m_copied = false;
            summaryChanged();
        }
    });
    summaryChanged();
}

void WrappedView::saveImage()
{
    // The image as it is at the click.
    const std::optional<QByteArray> png = renderPoster();
    if (!png || !m_stats) {
        m_shareFeedback = renderFailed;
        summaryChanged();
        return;
    }
    const QString name = QStringLiteral("wrapped-") + m_stats->period.fileSuffix() + QStringLiteral(".png");
    const QPointer<WrappedView> self(this);
    const QByteArray& bytes = *png;
    m_services.savePanel.begin(SavePanel::Request { name, QStringLiteral("PNG image"), QStringLiteral("png") }, this,
        [self, bytes](std::optional<QString> path) {
            if (!self || !path)
                return;
            if (WrappedShareCard::savePNG(*path, bytes))
                self->m_shareFeedback.reset();
            else
                self->m_shareFeedback = saveFailed;
            self->summaryChanged();
        });
}

} // namespace forvale
