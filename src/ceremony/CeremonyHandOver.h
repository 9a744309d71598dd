#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace forvale {

// The hand-over of one start ceremony from the native drawing to the page, and the pages' record across plays,
// without a window or a timer: RippleOverlayController tells it what happened and does what it answers. A play's page
// is handed to the host, begins (its first frame drawn) in time or late, is done, fails or is closed; whatever comes
// for an earlier play, or for a page already gone, changes nothing. The time a page began is the one its host
// stamped when the page drew its first frame, on the monotonic clock both processes share, so that a message held up
// in a busy pipe or behind a busy main thread is not taken for a late page: at the deadline, a page not yet heard of
// gets `verdictWait` more for its word to come. A late page is closed politely: its host stays up for the next play.
class CeremonyHandOver {
public:
    // What the controller does in answer; several at once are done in this order.
    enum Action : unsigned {
        none = 0,
        // Tell the host to take the page off the screen (it stays up).
        closePage = 1u << 0,
        // The page took over: its hard stop counts again from now, and the native ceremony fades out beneath it.
        takeOver = 1u << 1,
        // Every page is done: close the play.
        dismiss = 1u << 2,
        // Call verdictDue() `verdictWait` from now.
        awaitVerdict = 1u << 3,
        // Take the host down now, whatever it is doing.
        killHost = 1u << 4,
    };
    using Actions = unsigned;

    enum class Page {
        // No page in this play, or it is gone.
        none,
        // Handed to the host; not heard to begin.
        handed,
        // Past the deadline, not heard to begin: its word may still be on its way.
        awaitingVerdict,
        // Began in time and took over.
        tookOver,
    };

    // After this many pages in a row that did not begin in time, the machine is taken to be too slow for them: only
    // every `pageRetryEvery`-th start tries the page, until one begins in time.
    static constexpr int latePagesBeforeRest = 3;
    static constexpr int pageRetryEvery = 10;
    // How long past the deadline a page not heard of may still prove that it began in time: within it, before the
    // native title shows at 1.7 s.
    static constexpr std::chrono::milliseconds verdictWait { 500 };

    // A new play began at `startUs` (monotonic microseconds); its page takes over if it begins within `deadline`.
    // Whatever the play before had on screen was closed already.
    void play(int generation, qint64 startUs, std::chrono::milliseconds deadline);
    // Whether this play hands its page to the host: not while pages keep coming late, but now and then.
    bool triesPage();
    // The play's page went to its host, `pages` of them (one a screen).
    void pageHanded(int generation, int pages);
    // The play's take-over deadline has come.
    Actions deadlinePassed(int generation);
    // The verdict's wait is over: a page still not heard of is late.
    Actions verdictDue(int generation);
    // A page of the play began: at `stampUs` by its host's word, else now (`nowUs`). The first one counts.
    Actions pageStarted(int generation, std::optional<qint64> stampUs, qint64 nowUs);
    // One page of the play is done; the last one closes the play.
    Actions pageDone(int generation);
    // The play's host went away.
    Actions hostFailed(int generation);
    // The play's overlays closed (the hard stop, the last page done, a new play).
    Actions dismissed();
    // The controller goes.
    Actions destroyed();

    // Whether getting a host ready now serves a start: not while pages keep coming late.
    bool preparesPage() const { return m_latePagesInARow < latePagesBeforeRest; }

    Page page() const { return m_page; }
    // The page is on the host's screen: handed, and neither closed nor gone.
    bool isPageShowing() const { return m_page != Page::none; }
    // The page of this play took over; the native ceremony is no longer wanted.
    bool tookOver() const { return m_tookOver; }
    int pageCount() const { return m_pages; }
    int doneCount() const { return m_done; }
    int latePagesInARow() const { return m_latePagesInARow; }
    qint64 startUs() const { return m_startUs; }
    // When (monotonic microseconds) the page must have begun to take over.
    qint64 beginByUs() const { return m_startUs + qint64(m_deadline.count()) * 1000; }

private:
    bool isCurrent(int generation) const { return generation == m_generation; }
    // The page missed its deadline: it goes, the host kept.
    Actions late();

    int m_generation = 0;
    qint64 m_startUs = 0;
    std::chrono::milliseconds m_deadline { 0 };
    Page m_page = Page::none;
    bool m_tookOver = false;
    int m_pages = 0;
    int m_done = 0;
    int m_latePagesInARow = 0;
    int m_startsWithoutPage = 0;
};

} // namespace forvale
