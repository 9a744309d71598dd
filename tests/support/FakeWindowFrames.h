#pragma once

#include "platform/WindowFrames.h"

#include <QImage>

#include <cstddef>
#include <cstring>
#include <memory>

namespace forvale::test {

// A window's frames as a display would read them: `screen` holds what was put on the window, part by part. A view
// that writes its pixels while the display may still be reading the last frame (between a `show` and the next
// `waitUntilRead`) is caught in `writtenWhileRead`.
class FakeWindowFrames final : public WindowFrames {
public:
    explicit FakeWindowFrames(QSize size)
        : screen(size, QImage::Format_ARGB32_Premultiplied)
        , m_pixels(size, QImage::Format_ARGB32_Premultiplied)
    {
        m_pixels.fill(Qt::transparent);
        screen.fill(Qt::transparent);
    }

    // Makes frames for any window, and keeps the last made in `*made`.
    static WindowFramesFactory factory(FakeWindowFrames** made)
    {
        return [made](quintptr, QSize size) {
            auto frames = std::make_unique<FakeWindowFrames>(size);
            *made = frames.get();
            return std::unique_ptr<WindowFrames>(std::move(frames));
        };
    }

    uchar* pixels() override { return m_pixels.bits(); }
    int bytesPerLine() const override { return static_cast<int>(m_pixels.bytesPerLine()); }
    QSize size() const override { return m_pixels.size(); }
    void waitUntilRead() override
    {
        checkUnwritten();
        m_read = true;
    }
    void show(const QList<QRect>& parts) override
    {
        checkUnwritten();
        for (const QRect& part : parts) {
            // memcpy, not a loop: test code is built without optimisation.
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(screen.scanLine(y) + static_cast<std::ptrdiff_t>(part.left()) * 4,
                    m_pixels.constScanLine(y) + static_cast<std::ptrdiff_t>(part.left()) * 4,
                    static_cast<std::size_t>(part.width()) * 4);
        }
        // Into the same buffer each frame: a fresh copy of a full-screen frame, 200 times a play, costs a sanitized
        // build more in new pages than the drawing itself.
        if (m_sent.size() != m_pixels.size())
            m_sent = QImage(m_pixels.size(), m_pixels.format());
        std::memcpy(m_sent.bits(), m_pixels.constBits(), static_cast<std::size_t>(m_pixels.sizeInBytes()));
        m_read = false;
        ++shows;
    }
    void mapWindow() override
    {
        ++maps;
        mappedBeforeAnyShow = mappedBeforeAnyShow || shows == 0;
    }
    void standBy() override { ++standBys; }

    QImage screen;
    int shows = 0;
    int maps = 0;
    int standBys = 0;
    bool mappedBeforeAnyShow = false;
    int writtenWhileRead = 0;

private:
    void checkUnwritten()
    {
        if (!m_read && m_pixels != m_sent)
            ++writtenWhileRead;
    }

    QImage m_pixels;
    QImage m_sent;
    bool m_read = true;
};

} // namespace forvale::test
