// Times the start ceremony as the user meets it: presses the hot key (Super+Alt+B) through XTEST, PLAYS times, each
// start stopped again STOP_MS later, and prints for every full-screen override-redirect window that drew after the
// key, named by its class hint (the native ceremony's overlay "forvale/Forvale", the page's, from the host,
// "forvale-ceremony/Forvale"): when it was mapped (or, made ahead and waiting up off the screen, moved onto it),
// the first X damage after that (the first frame put on it), the first moment a row or column through its centre
// holds a pixel that is not fully transparent, and the frames a second (damage reports, each taken away as it is
// read) and in all. The stop's overlays (the collapse ripple) are printed the same way.
// Built and run by scripts/ceremony-timing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

#include "xdamage.h"

enum { maxWindows = 256 };

typedef struct {
    Window window;
    Damage damage;
    int x, y, width, height;
    int mappedOffScreen; // up, but wholly off the screen
    int movedIn; // shown by a move onto the screen, which the server copies nothing for
    double mapped, firstDamage, firstPixel, lastDamage;
    int frames;
    char windowClass[64];
} Tracked;

static Tracked tracked[maxWindows];
static int trackedCount;

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static Tracked* find(Window window)
{
    for (int i = 0; i < trackedCount; ++i)
        if (tracked[i].window == window)
            return &tracked[i];
    return NULL;
}

static int offScreen(const Tracked* t, int screenWidth, int screenHeight)
{
    return t->x + t->width <= 0 || t->y + t->height <= 0 || t->x >= screenWidth || t->y >= screenHeight;
}

static void track(Display* display, Window window, int x, int y, int width, int height)
{
    if (trackedCount == maxWindows)
        return;
    Tracked* t = &tracked[trackedCount++];
    memset(t, 0, sizeof *t);
    t->window = window;
    t->x = x;
    t->y = y;
    t->width = width;
    t->height = height;
    t->damage = XDamageCreate(display, window, damageReportNonEmpty);
}

static int ignoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error; // windows go while they are watched
    return 0;
}

static int anyPixelShows(Display* display, const Tracked* t)
{
    XImage* images[2] = { XGetImage(display, t->window, 0, t->height / 2, (unsigned)t->width, 1, AllPlanes, ZPixmap),
        XGetImage(display, t->window, t->width / 2, 0, 1, (unsigned)t->height, AllPlanes, ZPixmap) };
    int shows = 0;
    for (int i = 0; i < 2; ++i) {
        if (!images[i])
            continue;
        for (int y = 0; y < images[i]->height && !shows; ++y)
            for (int x = 0; x < images[i]->width && !shows; ++x)
                shows = (XGetPixel(images[i], x, y) >> 24) != 0;
        XDestroyImage(images[i]);
    }
    return shows;
}

static void pressHotKey(Display* display, Bool down)
{
    const KeySym keys[3] = { XK_Super_L, XK_Alt_L, XK_b };
    for (int i = 0; i < 3; ++i)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keys[down ? i : 2 - i]), down, 0);
    XSync(display, False);
}

int main(int argc, char** argv)
{
    const int plays = argc > 1 ? atoi(argv[1]) : 5;
    const int gapMs = argc > 2 ? atoi(argv[2]) : 8000;
    const int stopMs = argc > 3 ? atoi(argv[3]) : 5000;
    Display* display = XOpenDisplay(NULL);
    int damageEvent, damageError;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "needs an X display with the Damage extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    const int screenWidth = DisplayWidth(display, 0), screenHeight = DisplayHeight(display, 0);
    XSelectInput(display, root, SubstructureNotifyMask);
    Window rootReturn, parent, *children = NULL;
    unsigned count = 0;
    // Windows made ahead of the play exist already.
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect)
                {
                track(display, children[i], attributes.x, attributes.y, attributes.width, attributes.height);
                // Made ahead and waiting, mapped out of sight: it shows once moved onto the screen.
                tracked[trackedCount - 1].mappedOffScreen = attributes.map_state == IsViewable;
            }
        }
        XFree(children);
    }
    XSync(display, False);

    for (int step = 0; step < 2 * plays; ++step) {
        const int starts = step % 2 == 0;
        pressHotKey(display, True);
        const double key = nowMs();
        pressHotKey(display, False);
        for (int i = 0; i < trackedCount; ++i) {
            tracked[i].mapped = tracked[i].firstDamage = tracked[i].firstPixel = 0;
            tracked[i].frames = 0;
        }
        const double until = key + (starts ? stopMs : gapMs - stopMs);
        while (nowMs() < until) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                const double t = nowMs();
                Tracked* w = NULL;
                if (event.type == CreateNotify && event.xcreatewindow.override_redirect) {
                    track(display, event.xcreatewindow.window, event.xcreatewindow.x, event.xcreatewindow.y,
                        event.xcreatewindow.width, event.xcreatewindow.height);
                } else if (event.type == ConfigureNotify && (w = find(event.xconfigure.window))) {
                    w->x = event.xconfigure.x;
                    w->y = event.xconfigure.y;
                    w->width = event.xconfigure.width;
                    w->height = event.xconfigure.height;
                    // A window up out of sight shows as it moves onto the screen: that is its map.
                    if (w->mappedOffScreen && !offScreen(w, screenWidth, screenHeight)) {
                        w->mappedOffScreen = 0;
                        w->movedIn = 1;
                        w->mapped = t;
                    } else if (!w->mappedOffScreen && w->mapped && offScreen(w, screenWidth, screenHeight)) {
                        w->mappedOffScreen = 1;
                        w->mapped = 0;
                    }
                } else if (event.type == UnmapNotify && (w = find(event.xunmap.window))) {
                    w->mappedOffScreen = 0;
                } else if (event.type == MapNotify && (w = find(event.xmap.window))) {
                    if (offScreen(w, screenWidth, screenHeight))
                        w->mappedOffScreen = 1;
                    else
                        w->mapped = t, w->movedIn = 0;
                } else if (event.type == damageEvent + damageNotify && (w = find(event.xany.window))) {
                    XDamageSubtract(display, w->damage, None, None);
                    // The server's own copy at the map is not a frame.
                    if (!w->mapped || (!w->movedIn && t - w->mapped < 2) || w->width < screenWidth
                        || w->height < screenHeight)
                        continue;
                    if (!w->firstDamage) {
                        w->firstDamage = t;
                        XClassHint hint;
                        if (!w->windowClass[0] && XGetClassHint(display, w->window, &hint)) {
                            snprintf(w->windowClass, sizeof w->windowClass, "%s/%s", hint.res_name, hint.res_class);
                            XFree(hint.res_name);
                            XFree(hint.res_class);
                        }
                    }
                    if (!w->firstPixel && anyPixelShows(display, w))
                        w->firstPixel = t;
                    ++w->frames;
                    w->lastDamage = t;
                }
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(display), &readable);
            struct timeval wait = { 0, 2000 };
            select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
        }
        printf(starts ? "play %d:" : "stop %d:", step / 2 + 1);
        int shown = 0;
        for (int i = 0; i < trackedCount; ++i) {
            const Tracked* w = &tracked[i];
            if (!w->firstDamage)
                continue;
            shown = 1;
            const double span = w->lastDamage - w->firstDamage;
            printf(" [%s window 0x%lx: mapped %.0f ms, first frame %.0f ms, first pixel %.0f ms after the key, %.0f frames"
                   " a second, %d in all]",
                w->windowClass, w->window, w->mapped - key, w->firstDamage - key,
                w->firstPixel ? w->firstPixel - key : -1, span > 0 ? (w->frames - 1) * 1000.0 / span : 0, w->frames);
        }
        printf(shown ? "\n" : " nothing\n");
        fflush(stdout);
    }
    return 0;
}
