#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRect>

#include <optional>

namespace forvale {

// What the application and the ceremony's host process say to each other: one compact JSON object a line, over
// the host's standard input (application to host) and standard output (host to application).
//   {"play":G,"frames":[[x,y,w,h],...],"configuration":{...}}   show the page of play G over each frame; with
//                                                               "beginBy":T, a page that begins at T or later is late
//   {"close":G}                                                 take play G off the screen
//   {"play":G,"page":i,"message":...}                           the page over frame i posted a message
//   {"closed":G}                                                play G is off the screen
// The host adds to a page's "started" message the time the page began, "at": microseconds on CLOCK_MONOTONIC, the
// clock both processes read alike, so that the application judges the page by when it began and not by when the
// message got through.
namespace CeremonyHostProtocol {

// Microseconds on CLOCK_MONOTONIC.
qint64 monotonicMicroseconds();
// The body of a page's message with the time it began added, when it is "started".
QJsonValue stamped(const QJsonValue& body, qint64 microseconds);
// Whether a page's body says that it began.
bool isStarted(const QJsonValue& body);
// The time a "started" body was stamped with; nothing for any other.
std::optional<qint64> stamp(const QJsonValue& body);

// Longer lines are not ours and are dropped whole.
inline constexpr qsizetype maxLineLength = 64 * 1024;
// At most this many frames a play: more screens than anyone has.
inline constexpr qsizetype maxFrames = 16;
// X keeps a window's edges within 16-bit coordinates and its sides below 32,768 pixels.
inline constexpr int minCoordinate = -32768;
inline constexpr int maxCoordinate = 32767;

struct Line {
    enum class Kind { play, close, message, closed };
    Kind kind = Kind::play;
    int generation = 0;
    int page = 0;
    QList<QRect> frames;
    QJsonObject configuration;
    // A play's: from when on, in microseconds on CLOCK_MONOTONIC, its page is too late to show.
    std::optional<qint64> beginBy;
    QJsonValue message;
};

QByteArray playLine(int generation, const QList<QRect>& frames, const QJsonObject& configuration,
    std::optional<qint64> beginBy = std::nullopt);
QByteArray closeLine(int generation);
QByteArray messageLine(int generation, int page, const QJsonValue& message);
QByteArray closedLine(int generation);

// One line without its newline; nothing for anything that is not one of the four.
std::optional<Line> parse(const QByteArray& line);

// Where a play's pages go: each frame cut to the screen of which it covers the largest share (the first of equals),
// frames that cover no screen left out, and one page a screen, the first frame's. Each comes with the index of its
// frame in the play, so its messages keep their page number.
struct Placement {
    int page = 0;
    QRect frame;
    friend bool operator==(const Placement&, const Placement&) = default;
};
QList<Placement> placePages(const QList<QRect>& frames, const QList<QRect>& screens);

// Cuts the bytes of a stream into lines, however they arrive; a line longer than maxLineLength is dropped whole.
class LineSplitter {
public:
    void append(const QByteArray& bytes) { m_buffer += bytes; }
    // The next whole line without its newline; nothing until more bytes have come.
    std::optional<QByteArray> next();
    void clear();

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the next line begins; what lies before it is taken
    qsizetype m_searched = 0; // m_buffer holds no newline before here
    bool m_skippingLongLine = false;
};

} // namespace CeremonyHostProtocol
} // namespace forvale
