// Measures how long an application's UI thread stalls, from outside, and reports the longest time a question to one
// of its windows waited for its answer, with the median and how many were asked. One question is out at a time, the
// next 10 ms after the last answer. Two kinds of question:
//   - by default a redraw: a synthetic Expose of one pixel, as the X server sends when a window is uncovered, answered
//     when the window drew (the X server's Damage report); a drawing of its own in between counts as an answer too,
//     which it is. Only the thread that owns the window draws it.
//   - with --ping, the window manager's own question, _NET_WM_PING (the window's WM_PROTOCOLS lists it), answered by
//     the window sending it back to the root window. Qt 6.4 answers it on the main thread as it handles the window's
//     events, whether the window draws or not, so this also serves a window that never redraws (the tray icon's).
// Either way a long wait is a time the UI thread did nothing else.
//   stall-probe [--ping] WINDOW-TITLE SECONDS      e.g. stall-probe "Your notes" 5
//   stall-probe [--ping] 0xWINDOW-ID SECONDS       a window named by its id (xdotool search --pid), e.g. the tray
//                                                  icon, whose title a hidden window of the same application may share
// It waits up to 10 s for a window of that title, then probes it for SECONDS, or until stdin reaches its end when
// SECONDS is 0. Each wait over 30 ms (STALL_PROBE_FLOOR_MS, where set) goes to stderr with the time it began, from
// the window's first probe.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "xdamage.h"
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static Window findByTitle(Display* display, Window under, const char* title, Atom netWmName, Atom utf8)
{
    unsigned char* name = NULL;
    Atom type;
    int format;
    unsigned long count, after;
    if (XGetWindowProperty(display, under, netWmName, 0, 256, False, utf8, &type, &format, &count, &after, &name)
            == Success
        && name) {
        const int same = strcmp((const char*)name, title) == 0;
        XFree(name);
        if (same)
            return under;
    }
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = findByTitle(display, children[i], title, netWmName, utf8);
        if (children)
            XFree(children);
    }
    return found;
}

// A window may go while the tree is walked: its errors are no concern of the probe.
static int ignoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static int byValue(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv)
{
    const int ping = argc == 4 && strcmp(argv[1], "--ping") == 0;
    if (argc != 3 + ping) {
        fprintf(stderr, "usage: stall-probe [--ping] WINDOW-TITLE SECONDS\n");
        return 2;
    }
    argv += ping;
    const char* floorSetting = getenv("STALL_PROBE_FLOOR_MS");
    const double floorMs = floorSetting && *floorSetting ? atof(floorSetting) : 30;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "stall-probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window rootWindow = DefaultRootWindow(display);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window target = strncmp(argv[1], "0x", 2) == 0 ? (Window)strtoul(argv[1], NULL, 16) : 0;
    for (int tries = 0; tries < 1000 && !target; ++tries) {
        target = findByTitle(display, rootWindow, argv[1], netWmName, utf8);
        if (!target)
            usleep(10000);
    }
    if (!target) {
        fprintf(stderr, "stall-probe: no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    int damageEvent = -1, damageError;
    Damage damage = 0;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom netWmPing = XInternAtom(display, "_NET_WM_PING", False);
    if (ping) {
        // The answer goes to the root window, to whoever listens for its structure's events.
        XSelectInput(display, rootWindow, StructureNotifyMask | SubstructureNotifyMask);
    } else {
        if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
            fprintf(stderr, "stall-probe: the X server has no Damage extension\n");
            return 2;
        }
        damage = XDamageCreate(display, target, damageReportNonEmpty);
    }
    const double seconds = atof(argv[2]);
    const double start = nowMs();
    enum { most = 200000 };
    static double sentAt[most];
    static double waits[most];
    int sent = 0, answered = 0;
    double longest = 0;
    int untilStdinEnds = seconds <= 0;
    for (;;) {
        const double now = nowMs();
        if (!untilStdinEnds && now - start >= seconds * 1000)
            break;
        // One request out at a time: the next goes once the window drew.
        if (sent < most && (sent == 0 || sentAt[sent - 1] < 0)) {
            XEvent event;
            memset(&event, 0, sizeof event);
            if (ping) {
                // The question's number goes as its time stamp, which the answer carries back.
                event.xclient.type = ClientMessage;
                event.xclient.window = target;
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = (long)netWmPing;
                event.xclient.data.l[1] = sent + 1;
                event.xclient.data.l[2] = (long)target;
                XSendEvent(display, target, False, NoEventMask, &event);
            } else {
                event.xexpose.type = Expose;
                event.xexpose.window = target;
                event.xexpose.width = 1;
                event.xexpose.height = 1;
                XSendEvent(display, target, False, ExposureMask, &event);
            }
            XFlush(display);
            sentAt[sent++] = now;
        }
        // Wait out the 10 ms, taking answers as they come.
        const double until = now + 10;
        for (;;) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (ping) {
                    const XClientMessageEvent* answer = &event.xclient;
                    if (event.type != ClientMessage || answer->message_type != protocols
                        || (Atom)answer->data.l[0] != netWmPing || (Window)answer->data.l[2] != target
                        || answer->data.l[1] != sent)
                        continue;
                } else {
                    if (event.type != damageEvent + damageNotify)
                        continue;
                    XDamageSubtract(display, damage, None, None);
                }
                if (sent == 0 || sentAt[sent - 1] < 0)
                    continue;
                const double wait = nowMs() - sentAt[sent - 1];
                // Each wait over the floor, with when it began.
                if (wait > floorMs)
                    fprintf(stderr, "at %.0f ms: %.1f ms\n", sentAt[sent - 1] - start, wait);
                sentAt[sent - 1] = -1;
                waits[answered++] = wait;
                if (wait > longest)
                    longest = wait;
            }
            const double left = until - nowMs();
            if (left <= 0)
                break;
            struct pollfd fds[2] = { { ConnectionNumber(display), POLLIN, 0 }, { 0, POLLIN, 0 } };
            if (poll(fds, untilStdinEnds ? 2 : 1, (int)(left + 0.5)) > 0 && untilStdinEnds && fds[1].revents) {
                char buffer[256];
                if (read(0, buffer, sizeof buffer) <= 0)
                    goto done;
            }
        }
    }
done:
    // A ping still unanswered waited at least until now.
    for (int i = 0; i < sent; ++i) {
        if (sentAt[i] >= 0 && nowMs() - sentAt[i] > longest)
            longest = nowMs() - sentAt[i];
    }
    qsort(waits, (size_t)answered, sizeof waits[0], byValue);
    printf("probes %d answered %d longest %.1f ms median %.1f ms\n", sent, answered, longest,
        answered ? waits[answered / 2] : 0.0);
    XCloseDisplay(display);
    return 0;
}
