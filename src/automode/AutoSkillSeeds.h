#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace forvale {

// The rules Auto mode starts with when it has no rules file yet: which well-known applications count toward
// which built-in skill. Pure data and one pure function; nothing here touches a file or the catalogue itself.
namespace AutoSkillSeeds {

// One skill id and the applications, by bundle identifier, filed under it. A later pair overwrites an earlier one
// for the same application.
struct Pair {
    QString skillId;
    QStringList bundleIds;
};

// For catalogues that still hold the older built-in skills ("design", "code", "writing", "study", "business").
const QList<Pair>& legacyTable();
// For every other catalogue. The design applications appear twice, so they go to "product_design" when the
// catalogue has it and to "building" otherwise.
const QList<Pair>& currentTable();

// The same applications as installed on Linux: bundle identifier → the desktop-file ids under which the
// frontmost-application adapter reports them (distribution package, Flatpak, Snap). Applications with no Linux
// build are absent. A desktop environment's own terminal and mail client stand for the system's.
const QHash<QString, QStringList>& linuxCounterparts();

// The legacy table when the catalogue holds "design", "code" or "business", else the current one.
const QList<Pair>& tableFor(const QSet<QString>& catalogueIds);

// The seeded rules for a catalogue: every pair whose skill the catalogue holds, in table order, gives its
// skill to each of its bundle ids and to their Linux counterparts.
QMap<QString, QString> rulesFor(const QSet<QString>& catalogueIds);

} // namespace AutoSkillSeeds

} // namespace forvale
