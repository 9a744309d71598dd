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
//   {"play":G,"frames":[[x,y,w,h],...],"configuration":{...}}   show the page of play G over each frame
//   {"close":G}                                                 take play G off the screen
//   {"play":G,"page":i,"message":...}                           the page over frame i posted a message
//   {"closed":G}                                                play G is off the screen
namespace CeremonyHostProtocol {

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
    QJsonValue message;
};

QByteArray playLine(int generation, const QList<QRect>& frames, const QJsonObject& configuration);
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
