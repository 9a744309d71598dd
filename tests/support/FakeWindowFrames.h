#pragma once

#include "platform/WindowFrames.h"

#include <QImage>

#include <algorithm>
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
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(m_pixels.constScanLine(y)) + part.left(), part.width(),
                    reinterpret_cast<QRgb*>(screen.scanLine(y)) + part.left());
        }
        m_sent = m_pixels.copy();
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
