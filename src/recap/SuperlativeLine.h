#pragma once

#include <QString>
#include <QtGlobal>

namespace forvale {

// One high point of a recap: a short sentence with an icon beside it. Lines are ranked by `score`; the page shows
// the best three.
struct SuperlativeLine {
    QString icon; // a symbol name ("trophy.fill"), looked up by the page
    quint32 tintHex = 0; // the icon's colour, 0xRRGGBB
    QString text;
    double score = 0; // higher ranks first

    // Lines are keyed by their text: no two lines of one recap say the same thing.
    const QString& id() const { return text; }

    friend bool operator==(const SuperlativeLine&, const SuperlativeLine&) = default;
};

} // namespace forvale
