/*
 * Builds and reads the newline-delimited JSON lines passed between the application and the host.
 * Each outgoing message is an object written compact with a trailing newline, and parse checks an
 * incoming line against the four shapes, refusing any field out of range. LineSplitter cuts the
 * raw byte stream into those lines before parse sees them. placePages then decides which frame's
 * page goes on which screen. The clock helpers stamp a "started" body with the time its page
 * began, so the other side reads it back with stamp.
 */
#include "ceremony/CeremonyHostProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <time.h>

namespace forvale::CeremonyHostProtocol {
namespace {

const QString playKey = QStringLiteral("play");
const QString framesKey = QStringLiteral("frames");
const QString configurationKey = QStringLiteral("configuration");
const QString closeKey = QStringLiteral("close");
const QString pageKey = QStringLiteral("page");
const QString messageKey = QStringLiteral("message");
const QString closedKey = QStringLiteral("closed");
const QString typeKey = QStringLiteral("type");
const QString startedType = QStringLiteral("started");
const QString atKey = QStringLiteral("at");
const QString beginByKey = QStringLiteral("beginBy");

QByteArray line(const QJsonObject& object)
{
    // Compact output holds no newlines, so the appended '\n' is the only delimiter LineSplitter
    // cuts on.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A whole number that fits an int, within [low, high].
std::optional<int> whole(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Refuses NaN, infinities and fractions (3.5 fails, since its floor is 3); the range check
    // keeps the cast below within int.
    if (!std::isfinite(number) || number != std::floor(number) || number < low || number > high)
        return std::nullopt;
    return static_cast<int>(number);
}

// A count of microseconds: whole, not negative, and no more than a double holds exactly.
std::optional<qint64> microseconds(const QJsonValue& value)
{
    // A value that is not a number gives -1 here, and the isDouble check refuses it first anyway.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) || number < 0
        || number > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Generations are held to what an int holds, so that whole() can cast them.
constexpr double intMax = std::numeric_limits<int>::max();
constexpr double intMin = std::numeric_limits<int>::min();

std::optional<QRect> frame(const QJsonValue& value)
{
    const QJsonArray numbers = value.toArray();
    if (!value.isArray() || numbers.size() != 4)
        return std::nullopt;
    // Every edge within what an X window can have.
    const auto x = whole(numbers[0], minCoordinate, maxCoordinate);
    const auto y = whole(numbers[1], minCoordinate, maxCoordinate);
    const auto width = whole(numbers[2], 1, maxCoordinate);
    const auto height = whole(numbers[3], 1, maxCoordinate);
    // Each edge fits in an int, so the sum cannot overflow: x = 32000 with width 768 ends at 32767
    // and passes, while width 769 ends at 32768 and is refused.
    if (!x || !y || !width || !height || *x + *width - 1 > maxCoordinate || *y + *height - 1 > maxCoordinate)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

} // namespace

qint64 monotonicMicroseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // tv_nsec is below one billion, so its share adds 0 to 999999 microseconds to the scaled
    // seconds.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool isStarted(const QJsonValue& body)
{
    return body.isObject() && body.toObject().value(typeKey) == startedType;
}

QJsonValue stamped(const QJsonValue& body, qint64 microseconds)
{
    // Only a "started" body gets the time; every other message passes through unchanged.
    if (!isStarted(body))
        return body;
    QJsonObject object = body.toObject();
    // A double holds whole microseconds exactly for centuries of uptime.
    object.insert(atKey, double(microseconds));
    return object;
}

std::optional<qint64> stamp(const QJsonValue& body)
{
    const QJsonObject object = body.toObject();
    // toObject gives an empty object for a non-object, so a non-object body also yields nothing
    // here.
    if (object.value(typeKey) != startedType)
        return std::nullopt;
    return microseconds(object.value(atKey));
}

QByteArray playLine(
    int generation, const QList<QRect>& frames, const QJsonObject& configuration, std::optional<qint64> beginBy)
{
    QJsonArray list;
    for (const QRect& rect : frames)
        list.append(QJsonArray { rect.x(), rect.y(), rect.width(), rect.height() });
    QJsonObject object { { playKey, generation }, { framesKey, list }, { configurationKey, configuration } };
    // Without a deadline the key is left out, and parse then leaves Line::beginBy empty.
    if (beginBy)
        object.insert(beginByKey, double(*beginBy));
    return line(object);
}

QByteArray closeLine(int generation)
{
    return line(QJsonObject { { closeKey, generation } });
}

QByteArray messageLine(int generation, int page, const QJsonValue& message)
{
    return line(QJsonObject { { playKey, generation }, { pageKey, page }, { messageKey, message } });
}

QByteArray closedLine(int generation)
{
    return line(QJsonObject { { closedKey, generation } });
}

std::optional<Line> parse(const QByteArray& text)
{
    // The length is checked before any JSON parsing, so an oversized line costs no parse.
    if (text.size() > maxLineLength)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Line result;
    // A close or closed line must hold its one key and nothing else: {"close":3,"x":1} is refused
    // because its size is 2.
    if (object.contains(closeKey) || object.contains(closedKey)) {
        const bool isClose = object.contains(closeKey);
        const auto generation = whole(object.value(isClose ? closeKey : closedKey), intMin, intMax);
        if (!generation || object.size() != 1)
            return std::nullopt;
        result.kind = isClose ? Line::Kind::close : Line::Kind::closed;
        result.generation = *generation;
        return result;
    }
    // Any other line needs a whole "play" generation; a "message" key then makes it a message
    // line, and otherwise it is a play.
    const auto generation = whole(object.value(playKey), intMin, intMax);
    if (!generation)
        return std::nullopt;
    result.generation = *generation;
    if (object.contains(messageKey)) {
        // The page must name one of at most maxFrames frames, so it lies in 0 to 15.
        const auto page = whole(object.value(pageKey), 0, maxFrames - 1);
        if (!page)
            return std::nullopt;
        result.kind = Line::Kind::message;
        result.page = *page;
        result.message = object.value(messageKey);
        return result;
    }
    const QJsonValue frames = object.value(framesKey);
    if (!frames.isArray() || !object.value(configurationKey).isObject())
        return std::nullopt;
    const QJsonArray list = frames.toArray();
    // A play with no frames, or with too many, is refused, and a single bad frame below refuses
    // the whole line.
    if (list.isEmpty() || list.size() > maxFrames)
        return std::nullopt;
    for (const QJsonValue value : list) {
        const std::optional<QRect> rect = frame(value);
        if (!rect)
            return std::nullopt;
        result.frames.append(*rect);
    }
    // An invalid beginBy refuses the line rather than dropping the deadline.
    if (object.contains(beginByKey)) {
        result.beginBy = microseconds(object.value(beginByKey));
        if (!result.beginBy)
            return std::nullopt;
    }
    result.kind = Line::Kind::play;
    result.configuration = object.value(configurationKey).toObject();
    return result;
}

QList<Placement> placePages(const QList<QRect>& frames, const QList<QRect>& screens)
{
    // An empty intersection counts as 0, so a frame that misses a screen scores nothing on it.
    const auto area
        = [](const QRect& rect) { return rect.isEmpty() ? qint64(0) : qint64(rect.width()) * rect.height(); };
    QList<Placement> placed;
    QList<qsizetype> taken;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // The screen of which the frame covers the largest share: its own, for a frame that is a screen's.
        qsizetype best = -1;
        qint64 bestCovered = 0;
        qint64 bestArea = 1;
        for (qsizetype s = 0; s < screens.size(); ++s) {
            const qint64 covered = area(frames[i].intersected(screens[s]));
            // Shares are compared by cross-multiplying, to stay in integers. Take 250000 covered
            // of a 1000×1000 screen against 160000 of an 800×600 one: 160000×1000000 >
            // 250000×480000, so the second wins. The strict > keeps the first of equal shares.
            if (covered > 0 && covered * bestArea > bestCovered * area(screens[s])) {
                best = s;
                bestCovered = covered;
                bestArea = area(screens[s]);
            }
        }
        // A screen already given to an earlier frame keeps that page; the pages that are placed
        // keep their frame index i.
        if (best < 0 || taken.contains(best))
            continue;
        taken.append(best);
        placed.append({ static_cast<int>(i), frames[i].intersected(screens[best]) });
    }
    return placed;
}

std::optional<QByteArray> LineSplitter::next()
{
    for (;;) {
        // Only bytes not yet looked at are searched, and lines are taken from the front without moving the rest, so
        // bytes arriving one at a time or many lines at once cost no more than one pass.
        const qsizetype end = m_buffer.indexOf('\n', std::max(m_start, m_searched));
        // No newline yet: lines already taken are dropped from the front, and the next search
        // starts after the bytes seen so far.
        if (end < 0) {
            m_buffer.remove(0, m_start);
            m_start = 0;
            m_searched = m_buffer.size();
            // An unfinished line already over the limit is thrown away, and the flag drops its
            // remainder up to the next newline.
            if (m_buffer.size() > maxLineLength) {
                m_buffer.clear();
                m_searched = 0;
                m_skippingLongLine = true;
            }
            return std::nullopt;
        }
        // m_start moves past the newline whether or not the line is returned, so a dropped line is
        // skipped for good.
        const qsizetype start = std::exchange(m_start, end + 1);
        // The end of a line already dropped, or a whole line too long that came at once.
        if (!std::exchange(m_skippingLongLine, false) && end - start <= maxLineLength)
            return m_buffer.mid(start, end - start);
    }
}

void LineSplitter::clear()
{
    // Every cursor and the skip flag are reset, so a new stream never inherits a pending skip.
    m_buffer.clear();
    m_start = 0;
    m_searched = 0;
    m_skippingLongLine = false;
}

} // namespace forvale::CeremonyHostProtocol
