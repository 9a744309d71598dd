#pragma once

#include <cstdlib>
#include <memory>

namespace forvale {

// What xcb hands over (a reply, an event, an error) is the caller's to release with free(); this does so when the
// scope ends. Null stays null, so a missing reply needs no check before it goes.
struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, XcbFree>;

} // namespace forvale
