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

// Cuts the bytes of a stream into lines, however they arrive; a line longer than maxLineLength is dropped whole.
class LineSplitter {
public:
    void append(const QByteArray& bytes) { m_buffer += bytes; }
    // The next whole line without its newline; nothing until more bytes have come.
    std::optional<QByteArray> next();
    void clear();

private:
    QByteArray m_buffer;
    bool m_skippingLongLine = false;
};

} // namespace CeremonyHostProtocol
} // namespace forvale
