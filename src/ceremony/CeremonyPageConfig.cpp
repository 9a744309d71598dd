/*
 * Builds what the ceremony page is told before its scripts run. `configuration` fills one JSON
 * object from the show, the variant, the accent, the title and, when given, the play's moment.
 * `script` serialises that object compactly and wraps it as an assignment to the page's global,
 * taking the fixed fallback object when the bytes cannot be decoded.
 */
#include "ceremony/CeremonyPageConfig.h"

#include "tracking/ForvaleCopy.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

namespace forvale::CeremonyPageConfig {

QString accentText(quint32 hexRGB)
{
    // Masking drops any high byte, so 0x12FF8000 gives "#FF8000"; the width of 6 with '0' padding
    // keeps leading zeros, so 0xFF gives "#0000FF".
    return QStringLiteral("#%1").arg(hexRGB & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QJsonObject configuration(CeremonyShow show, CeremonyVariant variant, quint32 hexRGB,
    const std::optional<QString>& skillName, bool blackout, const std::optional<Moment>& moment)
{
    // Any kind other than quick or milestone, the collapse included, is configured as "full" with
    // milestone 0.
    QString mode = QStringLiteral("full");
    int milestone = 0;
    if (show.kind() == CeremonyShow::Kind::quick) {
        mode = QStringLiteral("quick");
    } else if (show.kind() == CeremonyShow::Kind::milestone) {
        mode = QStringLiteral("milestone");
        // A milestone of zero or fewer hours is sent as 1.
        milestone = std::max(show.hours(), 1);
    }
    QJsonObject object {
        { QStringLiteral("variant"), CeremonyVariants::configurationText(variant) },
        { QStringLiteral("accent"), accentText(hexRGB) },
        { QStringLiteral("reduced"), false },
        { QStringLiteral("mode"), mode },
        { QStringLiteral("milestone"), milestone },
        { QStringLiteral("title"), ForvaleCopy::ceremonyTitle(skillName.value_or(QString())) },
        { QStringLiteral("blackout"), blackout },
    };
    if (moment) {
        // Both numbers go in as JSON doubles, which hold epoch milliseconds and any 32-bit seed
        // exactly.
        object.insert(QStringLiteral("start"), static_cast<double>(moment->startMsecsSinceEpoch));
        object.insert(QStringLiteral("seed"), static_cast<double>(moment->seed));
        // The key is written only when the plate is beneath; otherwise it stays absent.
        if (moment->plateBeneath)
            object.insert(QStringLiteral("plate"), false);
    }
    return object;
}

QString script(const QByteArray& json)
{
    // Stateless: the whole array is decoded in one call, and a sequence cut off at the end counts
    // as an error instead of being held for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(json);
    // Empty input would leave the assignment without a value, so it takes the fallback too.
    if (json.isEmpty() || decoder.hasError())
        text = QString::fromUtf8(fallbackJson);
    return QStringLiteral("window.__CEREMONY = ") + text + QLatin1Char(';');
}

QString script(const QJsonObject& configuration)
{
    // Compact output has no newlines or indentation, so the script stays on one line.
    return script(QJsonDocument(configuration).toJson(QJsonDocument::Compact));
}

} // namespace forvale::CeremonyPageConfig
