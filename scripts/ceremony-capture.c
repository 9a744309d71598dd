// Captures the screen frame by frame as the user sees it, to look for a frame that should not be there between two
// renderers of the start ceremony (the native overlay and the page's, which takes over from it).
//
//   ceremony-capture record FOLDER SECONDS [PLAYS] [GAP-MS] [STOP-MS]
//       For each of PLAYS (default 1) starts: presses the hot key (Super+Alt+B, XTEST) and captures SECONDS from it;
//       presses the key again STOP-MS (default 4000; 0: never) after the first press to stop the session, and the next
//       play starts GAP-MS (default 12000) after the last one: the application takes no start for some seconds after
//       a stop. PLAYS 0 captures SECONDS without a key.
//   ceremony-capture check FOLDER
//       Reads what `record` wrote and names every frame that does not belong between its neighbours (see below).
//
// Built and run by scripts/ceremony-capture, which converts the flagged frames and their neighbours to PNG.
//
// Recording: the root window is watched with X Damage, each rendering operation reported apart
// (DamageReportRawRectangles). With a compositing manager that paints the composited screen onto the root window
// (xcompmgr does), a damage of the root is a new composited frame. After each one the server is grabbed, the whole
// root read through shared memory (XShmGetImage, about 3 ms for 1440 x 900: what is on the screen, every window's
// contents included) and the server let go, so nothing draws while the frame is read: no frame is half of one and
// half of the next. A frame is kept only when it differs from the one read before it, in memory until the play's
// capture is over, then written as FOLDER/P-NNNN.ppm (24-bit). FOLDER/frames.tsv gets a line for each: play, frame,
// milliseconds after the key, the root's paints since the frame before (more than 1: a paint followed by another
// before the grab, which the grab may not show whole), how much of what lies beneath the overlays their plates cover
// together (0-255: read from the windows' own alpha along four short runs of pixels apart, the lightest pixel of
// them, as a figure passing over one only darkens it; a window not drawn into since it was mapped is not on the
// screen yet and counts for nothing; see LIFTED below), the same where every overlay holds only black there (the
// plate's own level, see PLATE below; -1 where the figure or the supernova's wash lies over every probe), and the
// override-redirect windows mapped at the grab, bottom to top, by class ("forvale/Forvale" is the native overlay,
// "forvale-ceremony/Forvale" the page's), each full-screen one with what it holds itself (#AARRGGBB) on the plate
// left of the middle and at the middle: which overlay drew what the screen shows. The totals go to stdout.
//
// Checking, per play, each frame against the frames before and after it (its neighbours), and each frame holding the
// collapse ripple's ring (a stop: the key with a session running) for a second ring:
//   - RINGS: along 96 rays from the screen's centre, where the frame first differs from the play's first frame (the
//     screen before the key) for at most 24 px the ray meets the ring; the rays that meet it do not agree on its
//     radius: an eighth of them, and at least 4, meet it more than 4 px from where most do, so the frame shows the ring
//     at one size in some rows and at another in others (one frame's ring above a row and the one before it below). The
//     top fifth of the screen and its top right (the capsule, the stop card) are not looked at, nor a frame whose ring
//     fewer than 8 rays meet (one reaching past the screen's corners).
// A start ceremony's frame is dark where the plate covers most of the screen at blackout darkness (every channel at
// most 0x10) and the overlays' plates cover whole (see LIFTED); between the play's first and last dark frames the
// plate stays dark, and a frame there is flagged:
//   - LIFTED: the overlays' plates together cover less than 0xf0/255 of what lies beneath them (the "cover" column:
//     one minus the product of each full-screen overlay's transparency at the plate's pixel), so the desktop shows
//     through; a lighter screen with the plates whole is drawn so (the supernova's white wash);
//   - DESKTOP: at least 0.5 % of the screen is exactly what it showed before the play (the play's first frame);
//   - GREY: at least 0.5 % of the screen is dark grey, #333333–#373739 (the plate at about 60 % over a mid-grey
//     desktop), the plates not covering whole (where they do, the grey is drawn: the white wash again);
//   - SIZE: with the plate over at least half the screen in all three frames, the bounding box of the bright pixels
//     (a channel at 0xA0 or more, 16 px or more from the screen's edges: dots, title, caption) has an edge more than 6 px outside the span of its
//     neighbours' same edges (a figure of another size or place for one frame, where growth or motion between the
//     neighbours would put it between them);
//   - PLATE: the overlays' plates together are not at the level the plate has at some moment between the frames
//     around it: the plate rises to its peak (black, or 132/255 with "Black out the screen" off: of the two, the one
//     more of the play's frames are at), stays there and fades, never darker than the peak, so a frame is flagged
//     whose plate is darker than the peak, lighter than the peak between two frames at it, lighter than the last
//     plate seen before it while the plate rises or darker than that while it fades (8/255 either way is the same
//     plate): two plates at once, or none for a moment, at a hand-over between the overlays.
// Each flagged frame is printed with its figures; the totals go to stdout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>

#include "xdamage.h"

enum { maxWindows = 256 };

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// Where the overlays' plates are read: runs of pixels, each in other columns and another row, away from the middle
// (the title, the glows, the exit beam) and the edges (the supernova's shake), so that a sweep line or a band covers
// one of them at a time, never all, and each crosses the gaps between a few dots.
enum { probeCount = 4, probeRun = 48 };
static void probeAt(int j, int width, int height, int* x, int* y)
{
    const int at[probeCount][2] = { { width / 14, height / 2 }, { width - width / 9, height / 2 + height / 7 },
        { width / 2 + width / 5, height / 9 }, { width / 3 + 7, height - height / 6 } };
    *x = at[j][0];
    *y = at[j][1];
}

static int ignoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error; // windows go while they are watched
    return 0;
}

// ---- Recording.

typedef struct {
    Window window;
    int mapped;
    // Whether it was drawn into since it was mapped: the compositing manager shows a window only from then on, and
    // until then its pixels are whatever the server left there.
    int painted;
    Damage damage;
    char windowClass[64];
} Known;

static Known known[maxWindows];
static int knownCount;

static Known* findKnown(Window window)
{
    for (int i = 0; i < knownCount; ++i)
        if (known[i].window == window)
            return &known[i];
    return NULL;
}

static void remember(Display* display, Window window, int mapped)
{
    if (findKnown(window) || knownCount == maxWindows)
        return;
    Known* k = &known[knownCount++];
    memset(k, 0, sizeof *k);
    k->window = window;
    k->mapped = mapped;
    k->painted = mapped; // one up before the capture has long been drawn
    k->damage = XDamageCreate(display, window, damageReportNonEmpty);
}

static const char* classOf(Display* display, Known* k)
{
    if (!k->windowClass[0]) {
        XClassHint hint;
        if (XGetClassHint(display, k->window, &hint)) {
            snprintf(k->windowClass, sizeof k->windowClass, "%s/%s", hint.res_name, hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    return k->windowClass[0] ? k->windowClass : "?";
}

static void pressHotKey(Display* display, Bool down)
{
    const KeySym keys[3] = { XK_Super_L, XK_Alt_L, XK_b };
    for (int i = 0; i < 3; ++i)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keys[down ? i : 2 - i]), down, 0);
    XSync(display, False);
}

static void pressAndRelease(Display* display)
{
    pressHotKey(display, True);
    pressHotKey(display, False);
}



// Notes what an event says of the windows; counts the root's paints.
static void note(Display* display, const XEvent* event, int damageEvent, long* paints)
{
    Known* k;
    if (event->type == CreateNotify && event->xcreatewindow.override_redirect)
        remember(display, event->xcreatewindow.window, 0);
    else if (event->type == MapNotify && (k = findKnown(event->xmap.window)))
        k->mapped = 1, k->painted = 0;
    else if (event->type == UnmapNotify && (k = findKnown(event->xunmap.window)))
        k->mapped = 0;
    else if (event->type == DestroyNotify && (k = findKnown(event->xdestroywindow.window)))
        k->mapped = 0;
    else if (event->type == damageEvent + damageNotify) {
        const DamageNotifyEvent* damage = (const DamageNotifyEvent*)event;
        if ((k = findKnown(damage->drawable)) && damage->damage == k->damage) {
            k->painted |= k->mapped;
            // Told again at the next drawing, after a later map too.
            XDamageSubtract(display, k->damage, None, None);
        } else if (damage->drawable == DefaultRootWindow(display) && !damage->more)
            ++*paints;
    }
}

static int writePpm(const char* path, const unsigned char* bgrx, int width, int height)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return 0;
    fprintf(file, "P6\n%d %d\n255\n", width, height);
    unsigned char* row = malloc((size_t)width * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = (const uint32_t*)(bgrx + (size_t)y * (size_t)width * 4);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = (unsigned char)(from[x] >> 16);
            row[3 * x + 1] = (unsigned char)(from[x] >> 8);
            row[3 * x + 2] = (unsigned char)from[x];
        }
        fwrite(row, 3, (size_t)width, file);
    }
    free(row);
    return fclose(file) == 0;
}

// A frame kept in memory until the play's capture is over, so that writing it takes no time from the next.
typedef struct {
    unsigned char* pixels;
    double ms;
    long paints;
    int cover, plate;
    char windows[1024];
} Kept;

static int record(const char* folder, double seconds, int plays, int gapMs, int stopMs)
{
    Display* display = XOpenDisplay(NULL);
    int damageEvent, damageError;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "ceremony-capture: needs an X display with the Damage extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, 0), height = DisplayHeight(display, 0);
    {
        char name[32];
        snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
        if (XGetSelectionOwner(display, XInternAtom(display, name, False)) == None)
            fprintf(stderr, "ceremony-capture: no compositing manager; overlays show as the server draws them\n");
    }
    // The frame comes through shared memory: read through the socket, 5 MB took some 45 ms, the server held all
    // that time.
    XShmSegmentInfo segment = { 0 };
    XImage* image = XShmQueryExtension(display)
        ? XShmCreateImage(display, DefaultVisual(display, 0), (unsigned)DefaultDepth(display, 0), ZPixmap, NULL,
              &segment, (unsigned)width, (unsigned)height)
        : NULL;
    if (!image || image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
        fprintf(stderr, "ceremony-capture: needs the MIT-SHM extension and a 24- or 32-bit screen\n");
        return 1;
    }
    segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
    segment.readOnly = False;
    shmctl(segment.shmid, IPC_RMID, NULL); // goes once both sides let go
    if (segment.shmaddr == (void*)-1 || !XShmAttach(display, &segment)) {
        fprintf(stderr, "ceremony-capture: cannot share memory with the server\n");
        return 1;
    }
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        perror(folder);
        return 1;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/frames.tsv", folder);
    FILE* index = fopen(path, "w");
    if (!index) {
        perror(path);
        return 1;
    }
    fprintf(index, "play\tframe\tms\tpaints\tcover\tplate\twindows\n");
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, root, SubstructureNotifyMask);
    Window rootReturn, parent, *children = NULL;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect)
                remember(display, children[i], attributes.map_state == IsViewable);
        }
        XFree(children);
    }
    const Damage damage = XDamageCreate(display, root, damageReportRawRectangles);
    XSync(display, False);

    const size_t frameBytes = (size_t)width * (size_t)height * 4;
    Kept* kept = NULL;
    int keptCapacity = 0;
    int totalFrames = 0, totalGrabs = 0;
    long totalPaints = 0, totalUnseen = 0;
    double grabMs = 0;
    for (int play = 1; play <= (plays > 0 ? plays : 1); ++play) {
        const double key = nowMs();
        if (plays > 0)
            pressAndRelease(display);
        int stopped = plays == 0 || stopMs <= 0;
        int frame = 0;
        long paints = 0;
        int due = 1; // the first grab is the screen as it was at the key
        const double until = key + seconds * 1000;
        while (nowMs() < until || !stopped) {
            if (!stopped && nowMs() >= key + stopMs) {
                pressAndRelease(display);
                stopped = 1;
            }
            if ((due || paints > 0) && nowMs() < until) {
                const double began = nowMs();
                XGrabServer(display);
                // Whatever the windows did up to the grab is in the queue now.
                XSync(display, False);
                while (XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                    note(display, &event, damageEvent, &paints);
                }
                XDamageSubtract(display, damage, None, None);
                const Bool read = XShmGetImage(display, root, image, 0, 0, AllPlanes);
                char windows[1024] = "";
                size_t used = 0;
                // How much of what lies beneath the overlays shows through their plates, at each probe.
                double clear[probeCount][probeRun];
                // Whether every overlay there holds black or nothing: the plate alone, no dot, glow or wash over it.
                int black[probeCount][probeRun];
                for (int j = 0; j < probeCount; ++j)
                    for (int r = 0; r < probeRun; ++r)
                        clear[j][r] = 1, black[j][r] = 1;
                if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
                    for (unsigned i = 0; i < count; ++i) {
                        Known* k = findKnown(children[i]);
                        if (!k || !k->mapped || used > sizeof windows - 120)
                            continue;
                        // Made ahead, a window waits up but wholly off the screen.
                        XWindowAttributes placed;
                        if (XGetWindowAttributes(display, k->window, &placed)
                            && (placed.x + placed.width <= 0 || placed.y + placed.height <= 0 || placed.x >= width
                                || placed.y >= height))
                            continue;
                        used += (size_t)snprintf(windows + used, sizeof windows - used, "%s%s 0x%lx",
                            used ? ", " : "", classOf(display, k), k->window);
                        // What the window itself holds on the plate (left of the middle) and at the middle, with
                        // its alpha: which of two overlays draws what the screen shows.
                        const int at[2][2] = { { width / 14, height / 2 }, { width / 2, height / 2 } };
                        for (int j = 0; j < 2; ++j) {
                            XImage* pixel = XGetImage(display, k->window, at[j][0], at[j][1], 1, 1, AllPlanes, ZPixmap);
                            if (!pixel)
                                break;
                            const unsigned long argb
                                = XGetPixel(pixel, 0, 0) & (pixel->depth == 32 ? 0xffffffffUL : 0xffffffUL);
                            used += (size_t)snprintf(windows + used, sizeof windows - used, " #%08lx", argb);
                            XDestroyImage(pixel);
                        }
                        // The plate at each probe; a window that does not reach one leaves it as it is, and one not
                        // drawn into since it was mapped is not on the screen yet.
                        if (!k->painted)
                            used += (size_t)snprintf(windows + used, sizeof windows - used, " (not drawn yet)");
                        for (int j = 0; k->painted && j < probeCount; ++j) {
                            int x, y;
                            probeAt(j, width, height, &x, &y);
                            XImage* run = XGetImage(display, k->window, x, y, probeRun, 1, AllPlanes, ZPixmap);
                            if (!run)
                                continue;
                            for (int r = 0; run->depth == 32 && r < probeRun; ++r) {
                                const unsigned long argb = XGetPixel(run, r, 0);
                                clear[j][r] *= 1 - (double)(argb >> 24 & 0xff) / 255;
                                black[j][r]
                                    &= (argb >> 16 & 0xff) <= 2 && (argb >> 8 & 0xff) <= 2 && (argb & 0xff) <= 2;
                            }
                            XDestroyImage(run);
                        }
                    }
                    XFree(children);
                }
                XUngrabServer(display);
                XFlush(display);
                grabMs += nowMs() - began;
                ++totalGrabs;
                totalPaints += paints;
                totalUnseen += paints > 1 ? paints - 1 : 0;
                if (read) {
                    if (!frame || memcmp(kept[frame - 1].pixels, image->data, frameBytes) != 0) {
                        if (frame == keptCapacity)
                            kept = realloc(kept, sizeof(Kept) * (size_t)(keptCapacity = 2 * keptCapacity + 64));
                        Kept* k = &kept[frame++];
                        k->pixels = malloc(frameBytes);
                        memcpy(k->pixels, image->data, frameBytes);
                        k->ms = began - key;
                        k->paints = paints;
                        // The figure only darkens a probe it passes over: the lightest one is the plate. The plate's
                        // own level is read where nothing but black lies over the desktop (none: -1).
                        double lightest = 0, lightestBlack = -1;
                        for (int j = 0; j < probeCount; ++j)
                            for (int r = 0; r < probeRun; ++r) {
                                lightest = clear[j][r] > lightest ? clear[j][r] : lightest;
                                if (black[j][r] && clear[j][r] > lightestBlack)
                                    lightestBlack = clear[j][r];
                            }
                        k->cover = (int)(255 * (1 - lightest) + 0.5);
                        k->plate = lightestBlack < 0 ? -1 : (int)(255 * (1 - lightestBlack) + 0.5);
                        snprintf(k->windows, sizeof k->windows, "%s", windows[0] ? windows : "-");
                    }
                }
                paints = 0;
                due = 0;
            }
            // Wait for the root's next paint.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                note(display, &event, damageEvent, &paints);
            }
            if (paints > 0 && nowMs() < until)
                continue;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(display), &readable);
            struct timeval wait = { 0, 2000 };
            select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
        }
        for (int i = 0; i < frame; ++i) {
            snprintf(path, sizeof path, "%s/%d-%04d.ppm", folder, play, i);
            if (!writePpm(path, kept[i].pixels, width, height)) {
                perror(path);
                return 1;
            }
            fprintf(index, "%d\t%d\t%.1f\t%ld\t%d\t%d\t%s\n", play, i, kept[i].ms, kept[i].paints, kept[i].cover,
                kept[i].plate,
                kept[i].windows);
            free(kept[i].pixels);
        }
        fflush(index);
        totalFrames += frame;
        printf("play %d: %d frames written over %.1f s (%.1f a second)\n", play, frame, seconds, frame / seconds);
        fflush(stdout);
        if (play < plays) {
            const double next = key + gapMs;
            while (nowMs() < next) {
                while (XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                    long ignored = 0;
                    note(display, &event, damageEvent, &ignored);
                }
                struct timespec pause = { 0, 5000000 };
                nanosleep(&pause, NULL);
            }
            XDamageSubtract(display, damage, None, None);
        }
    }
    printf("in all: %d frames written, %d grabs of the whole screen (%.1f ms each on average), %ld paints of the "
           "root, %ld of them followed by another before the grab\n",
        totalFrames, totalGrabs, totalGrabs ? grabMs / totalGrabs : 0, totalPaints, totalUnseen);
    fclose(index);
    free(kept);
    XShmDetach(display, &segment);
    XCloseDisplay(display);
    shmdt(segment.shmaddr);
    return 0;
}

// ---- Checking.

typedef struct {
    int width, height;
    unsigned char* rgb;
} Frame;

static int readPpm(const char* path, Frame* frame)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    int maxValue = 0;
    const int ok = fscanf(file, "P6 %d %d %d", &frame->width, &frame->height, &maxValue) == 3 && maxValue == 255
        && fgetc(file) != EOF;
    const size_t bytes = ok ? (size_t)frame->width * (size_t)frame->height * 3 : 0;
    frame->rgb = ok ? malloc(bytes) : NULL;
    const int read = ok && fread(frame->rgb, 1, bytes, file) == bytes;
    fclose(file);
    if (!read) {
        free(frame->rgb);
        frame->rgb = NULL;
    }
    return read;
}

static int isPlate(const unsigned char* p) { return p[0] <= 0x10 && p[1] <= 0x10 && p[2] <= 0x10; }
static int isGrey(const unsigned char* p)
{
    return p[0] >= 0x33 && p[0] <= 0x37 && p[1] >= 0x33 && p[1] <= 0x37 && p[2] >= 0x33 && p[2] <= 0x39;
}
static int isBright(const unsigned char* p) { return p[0] >= 0xA0 || p[1] >= 0xA0 || p[2] >= 0xA0; }

typedef struct {
    long plate, grey, desktop;
    int level; // the median of the brightest channel: the plate's, where it covers most of the screen
    int left, top, right, bottom; // of the bright pixels; right < left when there are none
    int rays; // the rays that meet the ripple's ring (see RINGS)
    double median; // the radius at which most meet it
    int apart; // the rays that meet it more than `ringSpread` from there
} Summary;

enum { ringRays = 96, ringRaysNeeded = 8, ringSpread = 4, ringChange = 8, ringWidest = 24 };

static int compareRadii(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

// Where the rays from the screen's centre first meet a run of pixels that differ from the screen before the play:
// the middle of that run, the ring's radius along the ray.
static void findRing(const Frame* f, const Frame* before, Summary* s)
{
    const double cx = f->width / 2.0, cy = f->height / 2.0;
    double radii[ringRays];
    s->rays = 0;
    for (int k = 0; k < ringRays; ++k) {
        const double angle = 2 * 3.14159265358979 * k / ringRays, dx = cos(angle), dy = sin(angle);
        int start = -1, end = -1;
        for (int r = 2, run = -1;; ++r) {
            const int x = (int)floor(cx + r * dx), y = (int)floor(cy + r * dy);
            if (x < 0 || y < 0 || x >= f->width || y >= f->height)
                break;
            // The capsule and the cards come and go at a stop there.
            const int aside = y < f->height / 5 || (x >= f->width * 3 / 5 && y < f->height * 9 / 20);
            const size_t at = ((size_t)y * (size_t)f->width + (size_t)x) * 3;
            const int changed = !aside
                && (abs(f->rgb[at] - before->rgb[at]) >= ringChange || abs(f->rgb[at + 1] - before->rgb[at + 1]) >= ringChange
                    || abs(f->rgb[at + 2] - before->rgb[at + 2]) >= ringChange);
            if (changed && run < 0)
                run = r;
            if (run >= 0 && !changed) {
                // The ring is a few pixels across along a ray from its centre; a longer run is a window that came or
                // went (the panel, open at the launch, closing at the stop).
                if (r - run <= ringWidest) {
                    start = run;
                    end = r - 1;
                    break;
                }
                run = -1;
            }
        }
        if (start < 0 || end < 0)
            continue;
        radii[s->rays++] = (start + end) / 2.0;
    }
    s->median = 0;
    s->apart = 0;
    if (!s->rays)
        return;
    qsort(radii, (size_t)s->rays, sizeof radii[0], compareRadii);
    s->median = radii[s->rays / 2];
    for (int k = 0; k < s->rays; ++k)
        s->apart += fabs(radii[k] - s->median) > ringSpread;
}

static Summary summarise(const Frame* f, const Frame* before)
{
    enum { margin = 16 };
    Summary s = { 0, 0, 0, 0, f->width, f->height, -1, -1 };
    long histogram[256] = { 0 };
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            const size_t at = ((size_t)y * (size_t)f->width + (size_t)x) * 3;
            const unsigned char* p = f->rgb + at;
            const int brightest = p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
            ++histogram[brightest];
            s.plate += isPlate(p);
            s.grey += isGrey(p);
            s.desktop += !isPlate(p) && memcmp(p, before->rgb + at, 3) == 0;
            // Not the edges, which the supernova's shake uncovers: the desktop's own bright pixels there are no figure.
            if (isBright(p) && x >= margin && y >= margin && x < f->width - margin && y < f->height - margin) {
                s.left = x < s.left ? x : s.left;
                s.right = x > s.right ? x : s.right;
                s.top = y < s.top ? y : s.top;
                s.bottom = y > s.bottom ? y : s.bottom;
            }
        }
    long seen = 0;
    const long half = (long)f->width * f->height / 2;
    while (s.level < 255 && (seen += histogram[s.level]) < half)
        ++s.level;
    return s;
}

// How far `edge` lies outside the span of `a` and `b`.
static int outside(int edge, int a, int b)
{
    const int low = a < b ? a : b, high = a < b ? b : a;
    return edge < low ? low - edge : edge > high ? edge - high : 0;
}

// The plate's coverage at its peak, as both renderers draw it: black, or dimmed to 0.52 ("Black out the screen"
// off). A step or two off is the same plate (rounding, premultiplied colour); a dot's halo over a probe adds a few.
enum { blackPlate = 255, dimmedPlate = 132, plateTolerance = 8 };

typedef struct {
    int play, frame, cover, plate;
    double ms;
    char windows[1024];
    Summary summary;
} Entry;

static int check(const char* folder)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/frames.tsv", folder);
    FILE* index = fopen(path, "r");
    if (!index) {
        perror(path);
        return 1;
    }
    int capacity = 1024, n = 0;
    Entry* entries = malloc(sizeof(Entry) * (size_t)capacity);
    char line[2048];
    // Recorded before the plate had a column of its own: its level is not known.
    const int hasPlate = fgets(line, sizeof line, index) && strstr(line, "\tplate\t");
    while (fgets(line, sizeof line, index)) {
        if (n == capacity)
            entries = realloc(entries, sizeof(Entry) * (size_t)(capacity *= 2));
        Entry* e = &entries[n];
        long paints;
        e->plate = -1;
        if (hasPlate
                ? sscanf(line, "%d\t%d\t%lf\t%ld\t%d\t%d\t%1023[^\n]", &e->play, &e->frame, &e->ms, &paints, &e->cover,
                      &e->plate, e->windows)
                    == 7
                : sscanf(line, "%d\t%d\t%lf\t%ld\t%d\t%1023[^\n]", &e->play, &e->frame, &e->ms, &paints, &e->cover,
                      e->windows)
                    == 6)
            ++n;
    }
    fclose(index);

    int flagged = 0, checked = 0, plays = 0, ringFrames = 0, tornFrames = 0;
    for (int first = 0; first < n;) {
        int last = first;
        while (last + 1 < n && entries[last + 1].play == entries[first].play)
            ++last;
        ++plays;
        // The screen before the play: its first frame.
        Frame before = { 0 };
        snprintf(path, sizeof path, "%s/%d-%04d.ppm", folder, entries[first].play, entries[first].frame);
        if (!readPpm(path, &before)) {
            fprintf(stderr, "ceremony-capture: cannot read %s\n", path);
            return 1;
        }
        for (int i = first; i <= last; ++i) {
            Frame frame = { 0 };
            snprintf(path, sizeof path, "%s/%d-%04d.ppm", folder, entries[i].play, entries[i].frame);
            if (!readPpm(path, &frame) || frame.width != before.width || frame.height != before.height) {
                fprintf(stderr, "ceremony-capture: cannot read %s\n", path);
                return 1;
            }
            entries[i].summary = summarise(&frame, &before);
            findRing(&frame, &before, &entries[i].summary);
            free(frame.rgb);
        }
        const long half = (long)before.width * before.height / 2, some = (long)before.width * before.height / 200;
        free(before.rgb);
        // A frame is dark where the plate covers most of the screen, whole, at its full (blackout) darkness.
        int firstDark = -1, lastDark = -1;
        for (int i = first; i <= last; ++i) {
            if (entries[i].summary.level <= 0x10 && entries[i].summary.plate > half && entries[i].cover >= 0xf0) {
                firstDark = firstDark < 0 ? i : firstDark;
                lastDark = i;
            }
        }
        // The plate's level at its peak: of the two (black, dimmed), the one more of the play's frames show, as the
        // plate stays there for most of the play. Before it the plate only rises, after it only falls, and it is never
        // darker.
        int atBlack = 0, atDimmed = 0;
        for (int i = first; i <= last; ++i) {
            atBlack += entries[i].plate >= 0 && abs(entries[i].plate - blackPlate) <= plateTolerance;
            atDimmed += entries[i].plate >= 0 && abs(entries[i].plate - dimmedPlate) <= plateTolerance;
        }
        int peak = -1, firstPeak = -1, lastPeak = -1;
        if (atBlack + atDimmed > 0) {
            peak = atBlack > atDimmed ? blackPlate : dimmedPlate;
            for (int i = first; i <= last; ++i) {
                if (entries[i].plate >= 0 && abs(entries[i].plate - peak) <= plateTolerance) {
                    firstPeak = firstPeak < 0 ? i : firstPeak;
                    lastPeak = i;
                }
            }
            printf("play %d: the plate %s (%d/255)\n", entries[first].play, peak == blackPlate ? "black" : "dimmed",
                peak);
        }
        int previousPlate = entries[first].plate; // the last frame's before this one where the plate was seen
        for (int i = first + 1; i < last; ++i) {
            ++checked;
            if (entries[i - 1].plate >= 0)
                previousPlate = entries[i - 1].plate;
            const Summary *a = &entries[i - 1].summary, *c = &entries[i].summary, *b = &entries[i + 1].summary;
            // Between two dark frames the plate stays dark: a lighter plate there is the desktop showing through it.
            const int between = firstDark >= 0 && i > firstDark && i < lastDark;
            const int isLifted = between && entries[i].cover < 0xf0;
            const int isDesktop = between && c->desktop > some;
            const int isGreyFrame = between && c->grey > some && entries[i].cover < 0xf0;
            int size = 0;
            if (a->plate > half && c->plate > half && b->plate > half && a->right >= 0 && b->right >= 0
                && c->right >= 0) {
                const int edges[4] = { outside(c->left, a->left, b->left), outside(c->top, a->top, b->top),
                    outside(c->right, a->right, b->right), outside(c->bottom, a->bottom, b->bottom) };
                for (int k = 0; k < 4; ++k)
                    size = edges[k] > size ? edges[k] : size;
            }
            const int isSize = size > 6;
            const char* plate = NULL;
            // Where the figure lies over every probe (the supernova's wash), the plate is not seen.
            if (peak >= 0 && entries[i].plate >= 0) {
                const int cover = entries[i].plate, previous = previousPlate < 0 ? 0 : previousPlate;
                if (cover > peak + plateTolerance)
                    plate = "darker than the plate ever is";
                else if (i > firstPeak && i < lastPeak && cover < peak - plateTolerance)
                    plate = "lighter than the plate at its peak before and after it";
                else if (i <= firstPeak && cover < previous - plateTolerance)
                    plate = "lighter than the frame before it while the plate rises";
                else if (i >= lastPeak && cover > previous + plateTolerance)
                    plate = "darker than the frame before it while the plate fades";
            }
            // A ray or two may meet a window's edge instead; a torn frame splits them in two groups.
            const int isRings = c->rays >= ringRaysNeeded && c->apart >= 4 && c->apart * 8 >= c->rays;
            ringFrames += c->rays >= ringRaysNeeded;
            tornFrames += isRings;
            if (isLifted || isDesktop || isGreyFrame || isSize || plate || isRings) {
                ++flagged;
                const Entry* e = &entries[i];
                printf("%d-%04d.ppm at %.1f ms:%s%s%s%s%s%s%s%s plate #%02x, overlays cover %d/255, the plate %d/255 "
                       "(before it %d), %ld pixels of the desktop, %ld dark grey; bright "
                       "%d,%d-%d,%d (neighbours %d,%d-%d,%d and %d,%d-%d,%d, %d px off); ring %.1f px on %d rays, %d off it; "
                       "windows: %s\n",
                    e->play, e->frame, e->ms, isLifted ? " LIFTED" : "", isDesktop ? " DESKTOP" : "",
                    isGreyFrame ? " GREY" : "", isSize ? " SIZE" : "", isRings ? " RINGS" : "", plate ? " PLATE (" : "",
                    plate ? plate : "", plate ? ")" : "", c->level, entries[i].cover, entries[i].plate, previousPlate,
                    c->desktop, c->grey, c->left, c->top, c->right, c->bottom, a->left, a->top, a->right, a->bottom,
                    b->left, b->top, b->right, b->bottom, size, c->median, c->rays, c->apart, e->windows);
            }
        }
        first = last + 1;
    }
    printf("checked %d frames of %d plays: %d flagged; %d frames showed the ripple's ring, %d of them two rings\n",
        checked, plays, flagged, ringFrames, tornFrames);
    free(entries);
    return flagged ? 3 : 0;
}

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "record") == 0)
        return record(argv[2], atof(argv[3]), argc > 4 ? atoi(argv[4]) : 1, argc > 5 ? atoi(argv[5]) : 12000,
            argc > 6 ? atoi(argv[6]) : 4000);
    if (argc == 3 && strcmp(argv[1], "check") == 0)
        return check(argv[2]);
    fprintf(stderr,
        "usage: ceremony-capture record FOLDER SECONDS [PLAYS] [GAP-MS] [STOP-MS]\n"
        "       ceremony-capture check FOLDER\n");
    return 2;
}
