#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace forvale {

// The persona badges' artwork, our own drawings, one per builder persona. Each is known by the name of its image
// resource, "persona-" and the persona's slug ("persona-night-owl") in the folder "personas"; a picture file of that
// name in the application's resources (":/personas/persona-night-owl.png") takes precedence over the drawing.
namespace PersonaArtwork {

inline constexpr int imageSize = 292; // twice the badge's 146

// "Multi Builder" → "multi-builder": lower case, every blank a "-".
QString slug(const QString& personaName);
// "personas/persona-multi-builder".
QString resourceName(const QString& personaName);
// The slugs of the drawings we carry.
QStringList drawnSlugs();
// The artwork of a persona name, loaded or drawn afresh; none for a name without artwork.
std::optional<QImage> load(const QString& personaName);

} // namespace PersonaArtwork

} // namespace forvale
