#pragma once

#include "ceremony/CeremonyVariant.h"
#include "controllers/CeremonyShow.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace forvale {

// What the ceremony page is told before its own scripts run: one JSON object, the same for every screen of a play,
// handed over as the global `window.__CEREMONY`.
namespace CeremonyPageConfig {

// Stands in for a configuration that could not be written as UTF-8 JSON; the page supplies the other defaults.
inline const QByteArray fallbackJson = QByteArrayLiteral("{\"title\":\"You are in Forvale\"}");

// "#" and the colour's low 24 bits as six upper-case hexadecimal digits: 0x00FF00 gives "#00FF00".
QString accentText(quint32 hexRGB);

// When the play began and the seed its native ceremony's dots were drawn with: the page draws the same moment of
// the same dots, so that its take-over changes nothing on the screen. Over a native ceremony that keeps its plate
// beneath the page (`plateBeneath`), the page draws none of its own: two plates would darken the screen twice.
struct Moment {
    qint64 startMsecsSinceEpoch = 0;
    quint32 seed = 0;
    bool plateBeneath = false;
};

// The seven keys: variant, accent, reduced (always false), mode, milestone (0, or a milestone's hours raised to at
// least 1), title and blackout; with a moment, also start (milliseconds since the epoch) and seed, and with a plate
// beneath, plate (false).
QJsonObject configuration(CeremonyShow show, CeremonyVariant variant, quint32 hexRGB,
    const std::optional<QString>& skillName, bool blackout, const std::optional<Moment>& moment = {});

// "window.__CEREMONY = <json>;", the JSON compact; bytes that are not UTF-8 give the fallback object instead.
QString script(const QByteArray& json);
QString script(const QJsonObject& configuration);

} // namespace CeremonyPageConfig
} // namespace forvale
