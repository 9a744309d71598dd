// One line of the session log. The direct reader and the strict decoder give one verdict and one session for
// every line; a valid session written back by the encoder reads as itself, by both.
#include "FuzzSupport.h"

#include "tracking/Session.h"
#include "tracking/SessionLineReader.h"

#include <cstddef>
#include <cstdlib>
#include <cstdint>

using namespace forvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    // A line as the log reader hands it over: no line break of any kind inside.
    const QList<QByteArrayView> pieces = splitLogLines(input);
    if (pieces.size() != 1 || pieces.front().size() != input.size())
        return 0;

    // One reader for the whole run, as the log keeps one: the texts it shares between lines must not leak.
    static SessionLineReader reader;
    const std::optional<Session> strict = TrackerJson::decodeSession(input);
    const std::optional<Session> read = reader.read(input);
    fuzz::require(
        strict.has_value() == read.has_value(), "the reader and the strict decoder differ on the verdict", input);
    if (strict)
        fuzz::require(
            !fuzz::difference(*strict, *read), "the reader and the strict decoder read different sessions", input);

    const SessionLineReader::FastResult fast = reader.readOwnForm(input);
    if (fast.verdict == SessionLineReader::Verdict::session)
        fuzz::require(strict && !fuzz::difference(*strict, *fast.session),
            "the direct reading took a line the strict decoder reads otherwise", input);
    if (fast.verdict == SessionLineReader::Verdict::notJson)
        fuzz::require(!strict, "the direct reading refused a line the strict decoder takes", input);

    if (!strict || !SessionRules::isValid(*strict))
        return 0;
    const std::optional<QByteArray> encoded = TrackerJson::encode(*strict);
    fuzz::require(encoded.has_value(), "a valid session could not be encoded", input);
    fuzz::require(splitLogLines(*encoded).size() == 1, "an encoded session spans more than one line", input);
    const std::optional<Session> again = TrackerJson::decodeSession(*encoded);
    fuzz::require(again.has_value(), "an encoded session does not decode", input);
    // Dates are written in whole seconds; everything else stays as it was.
    const Session wholeSeconds = Session::fromStored(strict->id(), strict->skillId(), again->startedAtMSecs(),
        again->endedAtMSecs(), strict->activeSeconds(), strict->noteUtf8(), strict->source());
    fuzz::require(!fuzz::difference(*again, wholeSeconds)
            && std::abs(again->startedAtMSecs() - strict->startedAtMSecs()) < 1000
            && std::abs(again->endedAtMSecs() - strict->endedAtMSecs()) < 1000,
        "an encoded session decodes as another", input);
    fuzz::require(SessionRules::isValid(*again), "a valid session is written as an invalid one", input);
    const std::optional<Session> againRead = reader.read(*encoded);
    fuzz::require(againRead && !fuzz::difference(*againRead, *again), "an encoded session reads as another", input);
    fuzz::require(TrackerJson::encode(*again) == encoded, "a session read back is written otherwise", input);
    return 0;
}
