/*
 * Turns kept notes into a JSON array and back, writes that array to the kept-notes file or removes
 * the file once no notes remain, and loads it at launch. Decoding is all or nothing: one malformed
 * entry rejects the whole file. On a read error or a damaged file, load reports the problem and
 * moves the file aside under another name, so it stays for recovery by hand.
 */
#include "tracking/KeptNotes.h"

#include "tracking/AppPaths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>

namespace forvale {

namespace {

const QString copyKey = QStringLiteral("copy");
const QString keptAtKey = QStringLiteral("keptAt");
const QString lineKey = QStringLiteral("line");
const QString noteKey = QStringLiteral("note");
const QString sessionIdKey = QStringLiteral("sessionId");

// Rejects an entry without its id, a non-empty note or a readable keptAt. An entry that has a line
// must also carry a non-negative copy and a session line whose id equals the note's id. Otherwise
// the entry is rejected rather than kept as a note without a line.
std::optional<KeptNotes::Note> noteOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = TrackerJson::uuidField(object, sessionIdKey);
    const std::optional<QString> text = TrackerJson::stringField(object, noteKey);
    const std::optional<QDateTime> keptAt = TrackerJson::dateField(object, keptAtKey);
    if (!id || !text || text->isEmpty() || !keptAt)
        return std::nullopt;
    KeptNotes::Note note { SessionRef::byId(*id), *text, *keptAt };
    // No line key: the note has only the session's id, which is what encode writes when asRead is
    // empty.
    if (!object.contains(lineKey))
        return note;
    const std::optional<qint64> copy = TrackerJson::integerField(object, copyKey);
    const std::optional<Session> line = object.value(lineKey).isObject()
        ? TrackerJson::decodeSession(object.value(lineKey).toObject())
        : std::nullopt;
    if (!line || line->id() != *id || !copy || *copy < 0)
        return std::nullopt;
    note.line = SessionRef::of(*line, static_cast<qsizetype>(*copy));
    return note;
}

} // namespace

QByteArray KeptNotes::encode(const QList<Note>& notes)
{
    QJsonArray array;
    for (const Note& note : notes) {
        QJsonObject object { { sessionIdKey, TrackerJson::uuidText(note.line.id) }, { noteKey, note.text },
            { keptAtKey, TrackerJson::dateText(note.keptAt) } };
        // The line and its copy are written together or not at all, matching noteOf, which
        // requires copy whenever line is present.
        if (note.line.asRead) {
            object.insert(lineKey, TrackerJson::toJson(*note.line.asRead));
            object.insert(copyKey, static_cast<qint64>(note.line.copy));
        }
        array.append(object);
    }
    // When encoding fails the result is empty bytes, which store takes as an error.
    return TrackerJson::encode(array).value_or(QByteArray());
}

std::optional<QList<KeptNotes::Note>> KeptNotes::decode(QByteArrayView bytes)
{
    const std::optional<QJsonValue> parsed = TrackerJson::parse(bytes);
    if (!parsed || !parsed->isArray())
        return std::nullopt;
    QList<Note> notes;
    const QJsonArray array = parsed->toArray();
    for (const QJsonValue value : array) {
        std::optional<Note> note = noteOf(value);
        if (!note)
            return std::nullopt;
        notes.append(std::move(*note));
    }
    return notes;
}

std::optional<FileError> KeptNotes::store(const QList<Note>& notes)
{
    const QString file = AppPaths::keptNotesFile();
    // An empty list removes the file instead of writing an empty array, so a launch with nothing
    // kept finds no file.
    if (notes.isEmpty())
        return AppPaths::removeIfPresent(file);
    const QByteArray bytes = encode(notes);
    // Only a value no JSON can hold (an invalid date) fails to encode; stored without it, nothing would be kept.
    if (bytes.isEmpty())
        return FileError::fromErrno(EINVAL, file);
    return AppPaths::writeProtected(bytes, file);
}

KeptNotes::Loaded KeptNotes::load(const QDateTime& now)
{
    Loaded loaded;
    const QString file = AppPaths::keptNotesFile();
    const QFileInfo info(file);
    // Nothing there, also where the data folder itself is unusable (which the storage error tells).
    if (!info.exists() && !info.isSymLink())
        return loaded;
    const AppPaths::FileRead read = AppPaths::readDataFile(file);
    if (read.status == AppPaths::FileRead::Status::missing)
        return loaded;
    if (read.status == AppPaths::FileRead::Status::read) {
        if (std::optional<QList<Note>> notes = decode(read.bytes)) {
            loaded.notes = std::move(*notes);
            return loaded;
        }
        loaded.problem = QFileInfo(file).fileName() + QStringLiteral(": The file is damaged");
    } else {
        // Without an error description, the problem is just the file's name.
        loaded.problem = read.error ? read.error->description : QFileInfo(file).fileName();
    }
    const AppPaths::SetAside aside = AppPaths::setAsideUnreadable(file, now);
    if (!aside.error)
        loaded.keptAs = QFileInfo(aside.path).fileName();
    return loaded;
}

} // namespace forvale
