#include "tracking/KeptNotes.h"

#include "tracking/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

QDateTime at(int hour)
{
    return QDateTime(QDate(2025, 3, 4), QTime(hour, 0), QTimeZone::utc());
}

const QUuid sessionId = QUuid::fromString(u"5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F"_s);

Session logged()
{
    return Session(sessionId, u"building"_s, at(9), at(10), 3600, QString(), Session::sourceMacApp);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Each note reads back as it was kept: with the line it goes to (and which copy of it), or by its session's id alone;
// a note with quotes, a slash and text beyond ASCII too.
TEST(KeptNotes, NotesReadBackAsTheyWereKept)
{
    const QList<KeptNotes::Note> notes {
        { SessionRef::of(logged(), 1), u"Wired the \"parser\" / caf\u00e9 \U0001F680"_s, at(11) },
        { SessionRef::byId(QUuid::createUuid()), u"By id alone"_s, at(12) },
    };
    const QByteArray bytes = KeptNotes::encode(notes);
    EXPECT_EQ(KeptNotes::decode(bytes), notes) << bytes.constData();
    EXPECT_FALSE(bytes.contains('\n')) << "one compact JSON text";
    EXPECT_EQ(KeptNotes::decode("[]"), QList<KeptNotes::Note>());
}

// Anything but an array of whole notes is damaged as a whole: no note of it is taken for what it is not.
TEST(KeptNotes, ADamagedFileReadsAsNothing)
{
    const QByteArray line = KeptNotes::encode({ { SessionRef::of(logged(), 0), u"Kept"_s, at(11) } });
    const QUuid otherId = QUuid::createUuid();
    const QByteArray otherIdText = TrackerJson::uuidText(otherId).toUtf8();
    const QByteArray otherLine = KeptNotes::encode(
        { { SessionRef::of(Session(otherId, u"building"_s, at(9), at(10), 3600, QString(), Session::sourceMacApp), 0),
            u"Kept"_s, at(11) } });
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty", "" },
        { "cut off", line.chopped(3) },
        { "an object, not an array", line.sliced(1).chopped(1) },
        { "a note of no text", QByteArray(line).replace(R"("note":"Kept")", R"("note":"")") },
        { "no session id", QByteArray(line).replace(R"("sessionId")", R"("session")") },
        { "a session id that is no UUID", QByteArray(line).replace(R"("sessionId":"5F1C)", R"("sessionId":"XF1C)") },
        { "no time it was kept", QByteArray(line).replace(R"("keptAt")", R"("kept")") },
        { "a line of another session",
            QByteArray(otherLine).replace(
                "\"sessionId\":\"" + otherIdText, "\"sessionId\":\"5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F") },
        { "a line that is no session", QByteArray(line).replace(R"("skillId":"building")", R"("skillId":7)") },
        { "a copy below 0", QByteArray(line).replace(R"("copy":0)", R"("copy":-1)") },
        { "a line without its copy", QByteArray(line).replace(R"("copy":0,)", "") },
        { "one good note and one damaged", "[" + line.sliced(1).chopped(1) + ",{}]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptNotes::decode(c.bytes), std::nullopt) << c.bytes.constData();
    }
}

// Stored in one step as a private file, removed once no note is left; at launch a damaged file is set aside under a
// name of its own, with every byte, and said; a missing one is nothing to say.
TEST(KeptNotes, TheFileIsPrivateAndADamagedOneIsSetAsideWhole)
{
    const QString file = AppPaths::keptNotesFile();
    const QList<KeptNotes::Note> notes { { SessionRef::of(logged(), 0), u"Kept"_s, at(11) } };
    ASSERT_FALSE(KeptNotes::store(notes));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const KeptNotes::Loaded loaded = KeptNotes::load(at(12));
    EXPECT_EQ(loaded.notes, notes);
    EXPECT_FALSE(loaded.problem);

    ASSERT_FALSE(KeptNotes::store({}));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(KeptNotes::load(at(12)).notes.isEmpty());
    EXPECT_FALSE(KeptNotes::load(at(12)).problem);

    const QByteArray damaged = KeptNotes::encode(notes).chopped(2);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
    }
    const KeptNotes::Loaded set = KeptNotes::load(at(12));
    EXPECT_TRUE(set.notes.isEmpty());
    EXPECT_EQ(set.problem, u"kept-notes.json: The file is damaged"_s);
    ASSERT_FALSE(set.keptAs.isEmpty());
    EXPECT_TRUE(set.keptAs.startsWith(u"kept-notes.json.unreadable-"_s)) << set.keptAs.toStdString();
    EXPECT_EQ(contentsOf(AppPaths::supportDir() + u'/' + set.keptAs), damaged);
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_TRUE(QFile::remove(AppPaths::supportDir() + u'/' + set.keptAs));
}
