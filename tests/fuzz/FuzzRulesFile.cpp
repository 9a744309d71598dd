// "auto-rules.json". A file that decodes is written back in one stable form: encoding what was decoded and decoding
// that again gives the same state (as far as UTF-8 can hold its texts) and the same bytes.
#include "FuzzSupport.h"

#include "automode/AutoRulesFile.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace forvale;

namespace {

// A text as UTF-8 can hold it: JSON's escapes can spell a lone surrogate, which no file of ours can carry, so it is
// written as U+FFFD, once, and stays so. Every other character stays, a leading U+FEFF among them (a conversion from
// UTF-32 would take that for a byte order mark and drop it).
QString storable(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else {
            result += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return result;
}

AutoRulesFile::StoredState storable(const AutoRulesFile::StoredState& state)
{
    AutoRulesFile::StoredState result;
    for (auto rule = state.rules.cbegin(); rule != state.rules.cend(); ++rule)
        result.rules.insert(storable(rule.key()), storable(rule.value()));
    for (const SeenApp& app : state.seenApps)
        result.seenApps.append({ storable(app.bundleId), storable(app.name), app.lastSeenAt });
    if (state.automaticRuleBundleIds) {
        QSet<QString> ids;
        for (const QString& id : *state.automaticRuleBundleIds)
            ids.insert(storable(id));
        result.automaticRuleBundleIds = ids;
    }
    result.taxonomySeedVersion = state.taxonomySeedVersion;
    return result;
}

bool sameState(const AutoRulesFile::StoredState& a, const AutoRulesFile::StoredState& b)
{
    return a.rules == b.rules && a.seenApps == b.seenApps && a.automaticRuleBundleIds == b.automaticRuleBundleIds
        && a.taxonomySeedVersion == b.taxonomySeedVersion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<AutoRulesFile::StoredState> read = AutoRulesFile::decode(input);
    if (!read)
        return 0;
    const std::optional<AutoRulesFile::StoredState> decoded = storable(*read);
    fuzz::require(TrackerJson::isJsonText(input), "a text that is no JSON was decoded", input);
    // The state as read, lone surrogates and all: the encoder writes what the file can hold.
    const std::optional<QByteArray> encoded = AutoRulesFile::encode(*read);
    // Only a date no file can hold stops the encoding.
    if (!encoded)
        return 0;
    const std::optional<AutoRulesFile::StoredState> again = AutoRulesFile::decode(*encoded);
    fuzz::require(again.has_value(), "the written rules do not decode", input);
    fuzz::require(again->rules == decoded->rules && again->automaticRuleBundleIds == decoded->automaticRuleBundleIds
            && again->taxonomySeedVersion == decoded->taxonomySeedVersion
            && again->seenApps.size() == decoded->seenApps.size(),
        "the written rules decode as others", input);
    for (qsizetype i = 0; i < again->seenApps.size(); ++i) {
        const SeenApp& before = decoded->seenApps[i];
        const SeenApp& after = again->seenApps[i];
        fuzz::require(after.bundleId == before.bundleId && after.name == before.name
                && fuzz::withinASecond(after.lastSeenAt, before.lastSeenAt),
            "a seen application is written back as another", input);
    }
    const std::optional<QByteArray> twice = AutoRulesFile::encode(*again);
    fuzz::require(twice == encoded, "the rules are not written in one stable form", input);
    fuzz::require(sameState(*AutoRulesFile::decode(*twice), *again), "the stable form decodes otherwise", input);
    return 0;
}
