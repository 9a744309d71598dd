/*
 * Carries out the hand-over state machine declared beside it. Each event method first checks that
 * the generation is the current play's and that the page is in a fitting state, so an event for an
 * earlier play or a gone page answers `none`. It then moves `m_page` between none, handed,
 * awaitingVerdict and tookOver and answers with the action bits the controller should carry out.
 * `late()` serves both the verdict and a page that began past its deadline. The late streak and
 * the count of starts without a page outlive `play()`, which resets everything else, and
 * `triesPage()` and `preparesPage()` read them.
 */
#include "ceremony/CeremonyHandOver.h"

namespace forvale {

void CeremonyHandOver::play(int generation, qint64 startUs, std::chrono::milliseconds deadline)
{
    m_generation = generation;
    m_startUs = startUs;
    m_deadline = deadline;
    m_page = Page::none;
    m_tookOver = false;
    m_pages = 0;
    m_done = 0;
}

bool CeremonyHandOver::triesPage()
{
    // Below 3 late pages in a row, every start tries. From 3 on, the counter only moves here
    // because of the short-circuit, so the 10th start after the streak reached 3 tries and the
    // count begins again from zero.
    if (m_latePagesInARow < latePagesBeforeRest || ++m_startsWithoutPage >= pageRetryEvery) {
        m_startsWithoutPage = 0;
        return true;
    }
    return false;
}

void CeremonyHandOver::pageHanded(int generation, int pages)
{
    if (!isCurrent(generation) || pages <= 0)
        return;
    m_page = Page::handed;
    m_pages = pages;
    m_done = 0;
}

CeremonyHandOver::Actions CeremonyHandOver::deadlinePassed(int generation)
{
    if (!isCurrent(generation) || m_page != Page::handed)
        return none;
    m_page = Page::awaitingVerdict;
    return awaitVerdict;
}

CeremonyHandOver::Actions CeremonyHandOver::verdictDue(int generation)
{
    if (!isCurrent(generation) || m_page != Page::awaitingVerdict)
        return none;
    return late();
}

CeremonyHandOver::Actions CeremonyHandOver::pageStarted(int generation, std::optional<qint64> stampUs, qint64 nowUs)
{
    if (!isCurrent(generation) || (m_page != Page::handed && m_page != Page::awaitingVerdict))
        return none;
    // A stamp from before the play is not one of this play's pages; the arrival stands in for it.
    const qint64 began = stampUs && *stampUs >= m_startUs ? *stampUs : nowUs;
    // With a deadline of 800 ms, a page beginning 800000 µs or more after `m_startUs` is late, and
    // one at 799999 µs takes over.
    if (began - m_startUs >= qint64(m_deadline.count()) * 1000)
        return late();
    m_page = Page::tookOver;
    m_tookOver = true;
    m_latePagesInARow = 0;
    return takeOver;
}

CeremonyHandOver::Actions CeremonyHandOver::pageDone(int generation)
{
    if (!isCurrent(generation) || m_page == Page::none)
        return none;
    ++m_done;
    // With `pages` of 2, the first call answers `none` and the second answers `dismiss`.
    return m_done >= m_pages ? dismiss : none;
}

CeremonyHandOver::Actions CeremonyHandOver::hostFailed(int generation)
{
    if (!isCurrent(generation) || m_page == Page::none)
        return none;
    // A host that cannot show the page counts as a late page; one whose page had taken over leaves nothing behind.
    if (m_page != Page::tookOver)
        ++m_latePagesInARow;
    m_page = Page::none;
    m_pages = 0;
    return none;
}

CeremonyHandOver::Actions CeremonyHandOver::dismissed()
{
    if (m_page == Page::none)
        return none;
    m_page = Page::none;
    return closePage;
}

CeremonyHandOver::Actions CeremonyHandOver::destroyed()
{
    if (m_page == Page::none)
        return none;
    m_page = Page::none;
    return killHost;
}

CeremonyHandOver::Actions CeremonyHandOver::late()
{
    ++m_latePagesInARow;
    m_page = Page::none;
    m_pages = 0;
    return closePage;
}

} // namespace forvale
