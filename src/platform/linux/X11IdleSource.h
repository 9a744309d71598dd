#pragma once

#include "platform/IdleSource.h"

#include <memory>

namespace forvale {

// Seconds since the last input from the X server's screen-saver extension. Uses Qt's own X connection when
// the application runs on xcb, else opens one on $DISPLAY. Without an X server or the extension it is
// unavailable and reports 0.
class X11IdleSource final : public IdleSource {
public:
    X11IdleSource();
    ~X11IdleSource() override;
    X11IdleSource(const X11IdleSource&) = delete;
    X11IdleSource& operator=(const X11IdleSource&) = delete;

    double secondsSinceLastInput() const override;
    bool isAvailable() const override;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection; // null while unavailable
};

} // namespace forvale
