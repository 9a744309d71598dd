#pragma once

#include "recap/WrappedPeriod.h"
#include "recap/WrappedStats.h"
#include "tracking/SessionHistory.h"
#include "wrapped/WrappedDeck.h"

#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace forvale {

class AmbientDotField;
class FocusRing;
class LanguageModel;
class MotionClock;
class MotionTimer;
class TrackerCore;
class AppSettings;
class SavePanel;
class WrappedGlass;
class WrappedPageStack;
class WrappedPager;
class WrappedPeriodPicker;
class WrappedStatsSource;

// What the recap window is given by the application.
struct WrappedServices {
    // The tracker's history, as it is now.
    std::function<SessionHistory()> sessions;
    // The moment, calendar and settings a recap is computed for, read afresh at each computation.
    std::function<WrappedStats::Context()> context;
    // Marks last week's recap as seen (its "wrapped.seen." key); run at every appearance.
    std::function<void()> markLastWeekSeen;
    const TrackerCore& tracker; // its `sessionsChanged` reloads the history
    // Any change to them evaluates the figures again: the daily goal, for one, is read by the context.
    AppSettings& settings;
    LanguageModel& languageModel;
    MotionClock& clock;
    // Run work off the main thread: the figures, and the model's sentence (which may take long).
    std::function<void(std::function<void()>)> computeInBackground;
    std::function<void(std::function<void()>)> askModelInBackground;
    // The poster's export: the save dialog, and the clipboard, given PNG bytes (true once they are on it).
    SavePanel& savePanel;
    std::function<bool(const QByteArray& png)> copyPNG;
    // Closes the window and starts a session; empty hides the empty page's button.
    std::function<void()> startForvale;
};

// The recap window's root: a fixed 440 × 660 dark view that shows one period's recap as a deck of pages, with the
// period picker above and the pager below. It reads the tracker's history when it comes on screen and again at
// every `TrackerCore::sessionsChanged`, and evaluates its figures again when the goal or duration style changes; the
// figures are computed off the main thread, once for each period, history, day and context they read. The first
// appearance picks the opening period (the one asked for; else last week when this week is empty and last week is not)
// and every appearance marks last week's recap as seen. By keyboard, Tab walks every control in reading order (the
// period segments, the page's buttons, the chevrons) with the kit's ring; the window has no paging keys of its own.
class WrappedView : public QWidget {
    Q_OBJECT
public:
    static constexpr int viewWidth = 440;
    static constexpr int viewHeight = 660;

    WrappedView(WrappedServices services, std::optional<WrappedPeriod> initialPeriod, QWidget* parent = nullptr);
    ~WrappedView() override;

    // ---- State, for the owner and tests
    // The period chosen (its figures may still be computing).
    WrappedPeriod period() const { return m_period; }
    const WrappedDeck& deck() const { return m_deck; }
    // The figures of the period shown; none before the first ones came back.
    std::shared_ptr<const WrappedStats> stats() const { return m_stats; }
    const WrappedNarrative& narrative() const { return m_narrative; }
    bool hasPickedOpeningPeriod() const { return m_pickedOpeningPeriod; }
    bool isHistoryEmpty() const;
    QWidget* currentPage() const;
    WrappedPeriodPicker* picker() const { return m_picker; }
    WrappedPager* pager() const { return m_pager; }
    WrappedPageStack* pageStack() const { return m_pageStack; }
    FocusRing* focusRing() const { return m_ring; }
    // The controls Tab reaches, in reading order.
    QList<QWidget*> tabStops() const;
    // The outline the ring is drawn around: a kit button's own, a chevron's circle, else a pill.
    static QPainterPath ringShape(const QWidget& control, qreal grow);

    // ---- What the controls do
    // The picker's choice: another period (the same one changes nothing).
    void choosePeriod(WrappedPeriod period);
    // A step of the pager.
    void turn(int step);
    // Reads the history again; while figures of the history read last are still computed, once they are back.
    void reload();
    // The summary page's buttons.
    void copyImage();
    void saveImage();
    bool isCopied() const { return m_copied; }
    const std::optional<QString>& shareFeedback() const { return m_shareFeedback; }

    static inline const QString renderFailed = QStringLiteral("Couldn't render the image");
    // The image was made but the clipboard would not take it.
    static inline const QString copyFailed = QStringLiteral("Couldn't copy the image. Try Save image\u2026 instead.");
    static inline const QString saveFailed = QStringLiteral("Couldn't save there. Try a different folder.");
    static constexpr double copiedSeconds = 1.6;

    QSize sizeHint() const override { return QSize(viewWidth, viewHeight); }

    // The pages beside the one shown are built and drawn once ahead, one at a time, `pageAheadDelay` after a page
    // came and `pageAheadGap` apart, so that a turn to one of them starts at once: on a scaled screen a page's
    // first drawing took 30–100 ms, all of it in the turn's first frame. A page is built in one step and drawn in
    // the next ones, `pageAheadPartGap` apart, a band of at most `pageAheadBandPixels` of the display's pixels each:
    // built and drawn in one go, it held the window up 30–50 ms at scale 2, where a band takes a few. A page turned
    // to before it is drawn whole is shown as it is, the rest of it drawn in its first frame.
    static constexpr double pageAheadDelay = 1.5;
    static constexpr double pageAheadGap = 0.25;
    static constexpr double pageAheadPartGap = 0.05;
    static constexpr int pageAheadBandPixels = 1 << 17;
    // What enters by its own animation is hidden from the bands: the rhythm page's year map is drawn ahead after them,
    // in parts of at most `pageAheadMapPartPixels` of its area (six week columns at scale 2, 3–8 ms); its tiles cost
    // several times a band's pixels (a band's worth of them took 15–40 ms at scale 2).
    static constexpr int pageAheadMapPartPixels = 1 << 15;
    // The identities of the pages built ahead ("week-skills"), the page built for one, and how far down it is drawn
    // (0 when only built, its height once whole; -1 for none), for tests.
    QStringList pagesAhead() const;
    QWidget* pageAhead(const QString& identity) const;
    int pageAheadDrawnTo(const QString& identity) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void openingReload();
    void evaluate();
    void askForNarrative(const WrappedStats& stats);
    void showCurrentPage();
    std::optional<QByteArray> renderPoster() const;
    void summaryChanged();
    QWidget* buildPage(WrappedCard card, const WrappedStats& stats, MotionClock& clock);
    // Everything but its card a page is built from: a page built ahead from another is not shown.
    struct PageSource {
        std::shared_ptr<const WrappedStats> stats;
        int revision = 0;
        std::optional<QString> sentence;
        QDate today;
        bool operator==(const PageSource&) const = default;
    };
    PageSource pageSource() const;
    struct PageAhead {
        QString identity;
        PageSource source;
        std::unique_ptr<QWidget> page;
        // The rows drawn so far, from the top.
        int drawnTo = 0;
    };
    // One step of the work ahead: the next page beside the one shown built, or a band of it drawn.
    void stepPageAhead();
    void drawPartAhead(PageAhead& ahead);
    // Whether its bands and the surfaces of what enters by its own animation are all drawn.
    bool isWholeAhead(const PageAhead& ahead) const;
    // The page built ahead for `identity` from what the page would be built from now, taken; else null.
    QWidget* takePageAhead(const QString& identity);

    WrappedServices m_services;
    std::optional<WrappedPeriod> m_initialPeriod;
    WrappedStatsSource* m_source;
    // The clock for pages rebuilt in place, which show finished at once.
    std::unique_ptr<MotionClock> m_stillClock;
    WrappedPeriod m_period = WrappedPeriod::week;
    WrappedDeck m_deck;
    std::shared_ptr<const WrappedStats> m_stats;
    bool m_pickedOpeningPeriod = false;
    bool m_awaitingOpening = false;
    // The sessions changed while figures were computed: the history is read again once they are back.
    bool m_reloadWaiting = false;
    WrappedNarrative m_narrative;
    // The period and history version the sentence was last asked for.
    std::optional<std::pair<WrappedPeriod, quint64>> m_narrativeKey;

    // What the page stack shows: its identity and the figures it was built from.
    QString m_shownIdentity;
    int m_shownRevision = 0;
    int m_summaryRevision = 0;
    bool m_copied = false;
    std::optional<QString> m_shareFeedback;
    std::shared_ptr<const WrappedStats> m_shownStats;
    bool m_shownEmpty = false;
    std::vector<PageAhead> m_pagesAhead;
    MotionTimer* m_pageAheadStep = nullptr;
    // What a band of a page ahead is drawn into, kept: fresh memory costs a scaled screen's band some milliseconds.
    QPixmap m_bandAhead;

    WrappedGlass* m_glass;
    AmbientDotField* m_dots;
    QWidget* m_content;
    WrappedPeriodPicker* m_picker;
    WrappedPageStack* m_pageStack;
    WrappedPager* m_pager;
    FocusRing* m_ring;
};

} // namespace forvale
