// The lines the application and the ceremony's host speak. The splitter gives the same lines however the bytes
// arrive, never one longer than a line may be or with a line break inside; what the parser takes is within its
// bounds (frames inside X's coordinates, at most one page a screen once placed) and reads back as itself once
// written again.
#include "FuzzSupport.h"

#include "ceremony/CeremonyHostProtocol.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

using namespace forvale;
using namespace forvale::CeremonyHostProtocol;

namespace {

// The stream an input stands for: its bytes, where 0xFE k c stands for c repeated (k + 1) × 512 times, so that the
// fuzzer's short inputs reach lines longer than the splitter keeps. At most 256 KiB in all.
QByteArray stream(QByteArrayView input)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < input.size() && bytes.size() < 96 * 1024; ++i) {
        if (static_cast<std::uint8_t>(input[i]) == 0xFE && i + 2 < input.size()) {
            bytes.append((static_cast<std::uint8_t>(input[i + 1]) % 160 + 1) * 512, input[i + 2]);
            i += 2;
        } else {
            bytes.append(input[i]);
        }
    }
    return bytes;
}

// Into one list for the whole stream: a list made and copied at every piece cost this target most of its time.
void takeLines(LineSplitter& splitter, QList<QByteArray>& into)
{
    while (std::optional<QByteArray> line = splitter.next())
        into.append(std::move(*line));
}

std::optional<QByteArray> written(const Line& line)
{
    switch (line.kind) {
    case Line::Kind::play:
        return playLine(line.generation, line.frames, line.configuration, line.beginBy);
    case Line::Kind::close:
        return closeLine(line.generation);
    case Line::Kind::message:
        return messageLine(line.generation, line.page, line.message);
    case Line::Kind::closed:
        return closedLine(line.generation);
    }
    return std::nullopt;
}

bool same(const Line& a, const Line& b)
{
    return a.kind == b.kind && a.generation == b.generation && a.page == b.page && a.frames == b.frames
        && a.configuration == b.configuration && a.beginBy == b.beginBy && a.message == b.message;
}

const QList<QRect> screens { QRect(0, 0, 1440, 900), QRect(1440, 0, 2560, 1440), QRect(-1920, -200, 1920, 1080) };

void checkLine(const QByteArray& text, QByteArrayView input)
{
    fuzz::require(text.size() <= maxLineLength, "a line longer than a line may be", input);
    fuzz::require(!text.contains('\n'), "a line break inside a line", input);
    const std::optional<Line> line = parse(text);
    if (!line)
        return;
    if (line->kind == Line::Kind::message)
        fuzz::require(line->page >= 0 && line->page < maxFrames, "a page number out of bounds", input);
    if (line->kind == Line::Kind::play) {
        fuzz::require(
            !line->frames.isEmpty() && line->frames.size() <= maxFrames, "a count of frames out of bounds", input);
        for (const QRect& frame : line->frames) {
            fuzz::require(!frame.isEmpty() && frame.left() >= minCoordinate && frame.top() >= minCoordinate
                    && frame.right() <= maxCoordinate && frame.bottom() <= maxCoordinate,
                "a frame beyond X's coordinates", input);
        }
        const QList<Placement> placed = placePages(line->frames, screens);
        fuzz::require(placed.size() <= screens.size(), "more pages than screens", input);
        QList<int> pages;
        for (const Placement& placement : placed) {
            fuzz::require(placement.page >= 0 && placement.page < line->frames.size(), "a page of no frame", input);
            fuzz::require(!pages.contains(placement.page), "a frame placed twice", input);
            pages.append(placement.page);
            fuzz::require(!placement.frame.isEmpty()
                    && std::any_of(screens.begin(), screens.end(),
                        [&](const QRect& screen) { return screen.contains(placement.frame); }),
                "a page beyond its screen", input);
        }
    }
    // Written again, it reads as itself; written once more, it is the same line.
    const std::optional<QByteArray> again = written(*line);
    fuzz::require(
        again && again->endsWith('\n') && again->count('\n') == 1, "a line written as other than one line", input);
    const QByteArray body = again->chopped(1);
    if (body.size() > maxLineLength)
        return;
    const std::optional<Line> reread = parse(body);
    fuzz::require(reread.has_value(), "a line written again is refused", input);
    fuzz::require(written(*reread) == again, "a line written again reads as another", input);
    if (line->kind != Line::Kind::play && line->kind != Line::Kind::message)
        fuzz::require(same(*line, *reread), "a line written again reads as another", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    if (input.isEmpty())
        return 0;
    // The first byte and the stream's own bytes say how it arrives: in pieces of 1 to 256 bytes, of every size mixed.
    const QByteArray bytes = stream(input.sliced(1));

    LineSplitter whole;
    whole.append(bytes);
    QList<QByteArray> all;
    takeLines(whole, all);

    LineSplitter pieces;
    QList<QByteArray> arrived;
    arrived.reserve(all.size());
    std::uint8_t next = static_cast<std::uint8_t>(input[0]);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = next + 1;
        pieces.append(bytes.mid(at, piece));
        takeLines(pieces, arrived);
        next = static_cast<std::uint8_t>(next * 31 + static_cast<std::uint8_t>(bytes[at]));
        at += piece;
    }
    fuzz::require(arrived == all, "the lines depend on how the bytes arrive", input);
    for (const QByteArray& text : all)
        checkLine(text, input);
    return 0;
}
