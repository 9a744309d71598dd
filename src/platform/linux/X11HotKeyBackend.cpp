#include "platform/linux/X11HotKeyBackend.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>

namespace forvale {
namespace {

// Keysyms from X11/keysymdef.h.
constexpr xcb_keysym_t keysymB = 0x0062;
constexpr xcb_keysym_t keysymAltL = 0xffe9;
constexpr xcb_keysym_t keysymAltR = 0xffea;
constexpr xcb_keysym_t keysymSuperL = 0xffeb;
constexpr xcb_keysym_t keysymSuperR = 0xffec;
constexpr xcb_keysym_t keysymNumLock = 0xff7f;
constexpr xcb_keysym_t keysymScrollLock = 0xff14;

// The B key's place in the standard keymap, for a keyboard map that has no "b" at all.
constexpr xcb_keycode_t fallbackKeycodeB = 56;

// The server's keyboard map: which keysyms each keycode produces.
class KeyboardMap {
public:
    explicit KeyboardMap(xcb_connection_t* connection)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_minKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        m_reply.reset(xcb_get_keyboard_mapping_reply(connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
        if (m_reply) {
            m_keysyms = xcb_get_keyboard_mapping_keysyms(m_reply.get());
            m_keysymCount = xcb_get_keyboard_mapping_keysyms_length(m_reply.get());
        }
    }

    // Keycodes whose first `columns` keysyms include `keysym`.
    std::vector<xcb_keycode_t> keycodesFor(xcb_keysym_t keysym, int columns) const
    {
        std::vector<xcb_keycode_t> keycodes;
        const int perKeycode = m_reply ? m_reply->keysyms_per_keycode : 0;
        if (perKeycode == 0)
            return keycodes;
        columns = std::min(columns, perKeycode);
        for (int index = 0; index + perKeycode <= m_keysymCount; index += perKeycode) {
            for (int column = 0; column < columns; ++column) {
                if (m_keysyms[index + column] == keysym) {
                    keycodes.push_back(static_cast<xcb_keycode_t>(m_minKeycode + index / perKeycode));
                    break;
                }
            }
        }
        return keycodes;
    }

private:
    XcbPointer<xcb_get_keyboard_mapping_reply_t> m_reply;
    const xcb_keysym_t* m_keysyms = nullptr;
    int m_keysymCount = 0;
    int m_minKeycode = 0;
};

// The modifier bits (Mod1..Mod5 and friends) that the keys producing these keysyms are bound to; 0 when none.
std::uint16_t modifierMaskFor(
    xcb_connection_t* connection, const KeyboardMap& map, std::initializer_list<xcb_keysym_t> keysyms)
{
    std::vector<xcb_keycode_t> keycodes;
    for (xcb_keysym_t keysym : keysyms) {
        const auto found = map.keycodesFor(keysym, 255);
        keycodes.insert(keycodes.end(), found.begin(), found.end());
    }
    XcbPointer<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply)
        return 0;
    const int perModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t* modifierKeycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    std::uint16_t mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < perModifier; ++slot) {
            const xcb_keycode_t keycode = modifierKeycodes[modifier * perModifier + slot];
            if (keycode != 0 && std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end())
                mask |= static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return mask;
}

// Only one bit of a modifier counts; a key bound to several modifiers keeps the lowest.
std::uint16_t lowestBit(std::uint16_t mask)
{
    return static_cast<std::uint16_t>(mask & -mask);
}

} // namespace

X11HotKeyBackend::X11HotKeyBackend(QString displayName)
    : m_displayName(std::move(displayName))
{
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    unregisterKey();
    removeHandler();
}

int X11HotKeyBackend::installHandler(std::function<void()> onPress)
{
    if (m_connection)
        removeHandler();
    int screenNumber = 0;
    const QByteArray display = m_displayName.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (const int error = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        qCWarning(lcPlatformLinux, "Global hot key unavailable: no X display at \"%s\" (xcb error %d)",
            display.isEmpty() ? qgetenv("DISPLAY").constData() : display.constData(), error);
        return error;
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_connection = connection;
    m_onPress = std::move(onPress);
    m_isKeyDown = false;
    m_lastReleaseTime = 0;

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    return 0;
}

void X11HotKeyBackend::removeHandler()
{
    if (!m_connection)
        return;
    // The notifier may be the one delivering the press that led here; it goes once its signal has returned.
    m_notifier->setEnabled(false);
    m_notifier.release()->deleteLater();
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_onPress = nullptr;
    m_isGrabbed = false; // the server drops a client's grabs with its connection
}

HotKeyBackend::Registration X11HotKeyBackend::registerKey()
{
    if (!m_connection)
        return { Outcome::Failed, XCB_CONN_ERROR };
    if (m_isGrabbed)
        return { Outcome::Registered, 0 };

    const KeyboardMap map(m_connection);
    m_keycodes.clear();
    for (xcb_keycode_t keycode : map.keycodesFor(keysymB, 1))
        m_keycodes.push_back(keycode);
    if (m_keycodes.empty())
        m_keycodes.push_back(fallbackKeycodeB);

    // The real bits of Super and Alt, and the locks that must not stop the shortcut.
    const std::uint16_t super = lowestBit(modifierMaskFor(m_connection, map, { keysymSuperL, keysymSuperR }));
    const std::uint16_t alt = lowestBit(modifierMaskFor(m_connection, map, { keysymAltL, keysymAltR }));
    const std::uint16_t base = static_cast<std::uint16_t>(
        (super ? super : std::uint16_t(XCB_MOD_MASK_4)) | (alt ? alt : std::uint16_t(XCB_MOD_MASK_1)));
    std::vector<std::uint16_t> locks;
    for (std::uint16_t lock : { static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK),
             lowestBit(modifierMaskFor(m_connection, map, { keysymNumLock })),
             lowestBit(modifierMaskFor(m_connection, map, { keysymScrollLock })) }) {
        if (lock != 0 && !(lock & base) && std::find(locks.begin(), locks.end(), lock) == locks.end())
            locks.push_back(lock);
    }
    m_modifierSets.clear();
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        std::uint16_t mods = base;
        for (std::size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i))
                mods = static_cast<std::uint16_t>(mods | locks[i]);
        }
        m_modifierSets.push_back(mods);
    }

    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : m_keycodes) {
        for (std::uint16_t mods : m_modifierSets) {
            cookies.push_back(
                xcb_grab_key_checked(m_connection, 1, m_root, mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    Registration result { Outcome::Registered, 0 };
    for (xcb_void_cookie_t cookie : cookies) {
        XcbPointer<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        if (!error || result.outcome == Outcome::AlreadyUsed)
            continue;
        result = error->error_code == XCB_ACCESS ? Registration { Outcome::AlreadyUsed, XCB_ACCESS }
                                                 : Registration { Outcome::Failed, error->error_code };
    }
    if (const int error = xcb_connection_has_error(m_connection))
        result = { Outcome::Failed, error };

    if (result.outcome == Outcome::Registered) {
        m_isGrabbed = true;
    } else if (result.outcome == Outcome::AlreadyUsed) {
        qCWarning(lcPlatformLinux, "Global hot key unavailable: another application has grabbed it");
    } else {
        qCWarning(lcPlatformLinux, "Global hot key unavailable: the X server refused the grab (error %d)", result.code);
    }
    if (result.outcome != Outcome::Registered) {
        // Some variants may have been granted; none stays behind.
        ungrab();
    }
    // Replies were waited for above; events read meanwhile would not wake the notifier.
    readEvents();
    return result;
}

void X11HotKeyBackend::unregisterKey()
{
    if (!m_isGrabbed)
        return;
    ungrab();
    m_isGrabbed = false;
}

void X11HotKeyBackend::ungrab()
{
    if (!m_connection)
        return;
    for (xcb_keycode_t keycode : m_keycodes) {
        for (std::uint16_t mods : m_modifierSets)
            xcb_ungrab_key(m_connection, keycode, m_root, mods);
    }
    // Released before the caller goes on, so another client may take the key at once.
    sync();
    m_isKeyDown = false;
}

void X11HotKeyBackend::sync()
{
    XcbPointer<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11HotKeyBackend::readEvents()
{
    if (!m_connection)
        return;
    int presses = 0;
    while (XcbPointer<xcb_generic_event_t> event { xcb_poll_for_event(m_connection) }) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            continue;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        if (std::find(m_keycodes.begin(), m_keycodes.end(), key->detail) == m_keycodes.end())
            continue;
        if (type == XCB_KEY_RELEASE) {
            m_isKeyDown = false;
            m_lastReleaseTime = key->time;
            continue;
        }
        // A repeat arrives either as a press without release or as a release and press at the same instant.
        const bool isRepeat = m_isKeyDown || (m_lastReleaseTime != 0 && key->time == m_lastReleaseTime);
        m_isKeyDown = true;
        if (!isRepeat && m_isGrabbed)
            ++presses;
    }
    // A lost server leaves the socket readable for ever; stop listening instead of spinning.
    if (xcb_connection_has_error(m_connection) && m_notifier)
        m_notifier->setEnabled(false);

    // Called last: the receiver may remove the handler.
    for (int i = 0; i < presses && m_onPress; ++i) {
        const std::function<void()> onPress = m_onPress;
        onPress();
    }
}

} // namespace forvale
