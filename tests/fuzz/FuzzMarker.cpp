// The running session's marker, as a launch finds it left over. A marker is offered back only when it is valid and
// gives back a minute or more, and then as a valid session of at most its span; one written back reads as itself;
// the launch's handling never leaves a marker it did not offer in the marker's place.
#include "FuzzSupport.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "tracking/AppPaths.h"
#include "tracking/TrackerCore.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace forvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpScratchHome();
    // Never destroyed, like the application object (see setUpScratchHome).
    static auto& clock = *new test::FakeClock;
    static auto& settings = *new AppSettings;
    // One tracker for the run, as one launch after another would find the folder: each input is settled in turn.
    static auto& tracker = *new TrackerCore(clock, clock, settings);
    const QByteArrayView input(data, static_cast<qsizetype>(size));

    const std::optional<OpenSessionMarker> marker = TrackerJson::decodeMarker(input);
    const std::optional<Session> candidate = marker ? TrackerCore::recoveryCandidate(*marker) : std::nullopt;
    if (marker) {
        const qint64 seconds = TrackerCore::recoverableSeconds(*marker);
        fuzz::require(seconds >= 0, "negative recoverable seconds", input);
        if (candidate) {
            fuzz::require(SessionRules::isValid(*candidate), "an invalid session offered back", input);
            fuzz::require(candidate->activeSeconds() == seconds && seconds >= TrackerCore::minimumRecoverableSeconds,
                "a session offered back with other seconds than the marker's", input);
            fuzz::require(candidate->activeSeconds() * 1000 <= candidate->endedAtMSecs() - candidate->startedAtMSecs(),
                "a session offered back with more active time than its span", input);
            fuzz::require(candidate->id() == marker->id(), "a session offered back under another id", input);
        }
        if (SessionRules::isValid(*marker)) {
            const std::optional<QByteArray> encoded = TrackerJson::encode(*marker);
            fuzz::require(encoded.has_value(), "a valid marker could not be encoded", input);
            const std::optional<OpenSessionMarker> again = TrackerJson::decodeMarker(*encoded);
            fuzz::require(again && again->id() == marker->id() && again->skillId() == marker->skillId()
                    && again->activeSeconds() == marker->activeSeconds()
                    && fuzz::withinASecond(again->startedAt(), marker->startedAt())
                    && fuzz::withinASecond(again->lastSeenAt(), marker->lastSeenAt()),
                "a marker written back reads as another", input);
        }
    }

    // A launch that finds it: offered exactly when it is worth it, and a marker not offered is gone.
    const QString path = AppPaths::openSessionMarker();
    fuzz::writeFile(path, input);
    const std::optional<OpenSessionMarker> offered = tracker.takeOrphanedMarker();
    fuzz::require(offered.has_value() == candidate.has_value(), "a launch offered back another verdict", input);
    fuzz::require(!QFile::exists(path), "a marker left in the running session's place", input);
    if (offered) {
        fuzz::require(offered->id() == marker->id(), "a launch offered another session", input);
        const QString aside = AppPaths::orphanedSessionMarker(offered->id());
        fuzz::require(QFile::exists(aside), "a session offered is not kept aside", input);
        tracker.discardRecovery(*offered);
        fuzz::require(!QFile::exists(aside), "a discarded session stays", input);
    }
    return 0;
}
