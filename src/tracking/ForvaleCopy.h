#pragma once

#include <QString>

namespace forvale::ForvaleCopy {

// The product's wording around a skill's name. A null or blank name counts as no name.

// "Design" → "Design mode"; "Deep Mode" stays; no name, and the product's own skill ("Build", "building"), give
// "Forvale".
QString modeName(const QString& skillName = {});
// "You are in " + modeName: the start ceremony's title.
QString ceremonyTitle(const QString& skillName = {});
// "In " + modeName: the running state's caption.
QString activeStatus(const QString& skillName = {});

} // namespace forvale::ForvaleCopy
