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
// together (0-255, see LIFTED below), and the override-redirect windows mapped at the grab, bottom
// to top, by class ("forvale/Forvale" is the native overlay, "forvale-ceremony/Forvale" the page's), each full-screen
// one with what it holds itself (#AARRGGBB) on the plate left of the middle and at the middle: which overlay drew
// what the screen shows. The totals go to stdout.
//
// Checking, per play, each frame against the frames before and after it (its neighbours). A frame is dark where the
// plate covers most of the screen at blackout darkness (every channel at most 0x10) and the overlays' plates cover
// whole (see LIFTED); between the play's first and last dark frames the plate stays dark, and a frame there is
// flagged:
//   - LIFTED: the overlays' plates together cover less than 0xf0/255 of what lies beneath them (the "cover" column:
//     one minus the product of each full-screen overlay's transparency at the plate's pixel), so the desktop shows
//     through; a lighter screen with the plates whole is drawn so (the supernova's white wash);
//   - DESKTOP: at least 0.5 % of the screen is exactly what it showed before the play (the play's first frame);
//   - GREY: at least 0.5 % of the screen is dark grey, #333333–#373739 (the plate at about 60 % over a mid-grey
//     desktop), the plates not covering whole (where they do, the grey is drawn: the white wash again);
//   - SIZE: with the plate over at least half the screen in all three frames, the bounding box of the bright pixels
//     (a channel at 0xA0 or more, 16 px or more from the screen's edges: dots, title, caption) has an edge more than 6 px outside the span of its
//     neighbours' same edges (a figure of another size or place for one frame, where growth or motion between the
//     neighbours would put it between them).
// Each flagged frame is printed with its figures; the totals go to stdout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <errno.h>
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

static void remember(Window window, int mapped)
{
    if (findKnown(window) || knownCount == maxWindows)
        return;
    Known* k = &known[knownCount++];
    memset(k, 0, sizeof *k);
    k->window = window;
    k->mapped = mapped;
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
static void note(const XEvent* event, int damageEvent, long* paints)
{
    Known* k;
    if (event->type == CreateNotify && event->xcreatewindow.override_redirect)
        remember(event->xcreatewindow.window, 0);
    else if (event->type == MapNotify && (k = findKnown(event->xmap.window)))
        k->mapped = 1;
    else if (event->type == UnmapNotify && (k = findKnown(event->xunmap.window)))
        k->mapped = 0;
    else if (event->type == DestroyNotify && (k = findKnown(event->xdestroywindow.window)))
        k->mapped = 0;
    else if (event->type == damageEvent + damageNotify && !((const DamageNotifyEvent*)event)->more)
        ++*paints;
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
    int cover;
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
    fprintf(index, "play\tframe\tms\tpaints\tcover\twindows\n");
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, root, SubstructureNotifyMask);
    Window rootReturn, parent, *children = NULL;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect)
                remember(children[i], attributes.map_state == IsViewable);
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
                    note(&event, damageEvent, &paints);
                }
                XDamageSubtract(display, damage, None, None);
                const Bool read = XShmGetImage(display, root, image, 0, 0, AllPlanes);
                char windows[1024] = "";
                size_t used = 0;
                double clear = 1; // how much of what lies beneath the overlays shows through their plates
                if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
                    for (unsigned i = 0; i < count; ++i) {
                        Known* k = findKnown(children[i]);
                        if (!k || !k->mapped || used > sizeof windows - 120)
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
                            if (j == 0 && pixel->depth == 32)
                                clear *= 1 - (double)(argb >> 24) / 255;
                            XDestroyImage(pixel);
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
                        k->cover = (int)(255 * (1 - clear) + 0.5);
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
                note(&event, damageEvent, &paints);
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
            fprintf(index, "%d\t%d\t%.1f\t%ld\t%d\t%s\n", play, i, kept[i].ms, kept[i].paints, kept[i].cover,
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
                    note(&event, damageEvent, &ignored);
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
} Summary;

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

typedef struct {
    int play, frame, cover;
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
    if (!fgets(line, sizeof line, index)) { } // the heading
    while (fgets(line, sizeof line, index)) {
        if (n == capacity)
            entries = realloc(entries, sizeof(Entry) * (size_t)(capacity *= 2));
        Entry* e = &entries[n];
        long paints;
        if (sscanf(line, "%d\t%d\t%lf\t%ld\t%d\t%1023[^\n]", &e->play, &e->frame, &e->ms, &paints, &e->cover,
                e->windows)
            == 6)
            ++n;
    }
    fclose(index);

    int flagged = 0, checked = 0, plays = 0;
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
        for (int i = first + 1; i < last; ++i) {
            ++checked;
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
            if (isLifted || isDesktop || isGreyFrame || isSize) {
                ++flagged;
                const Entry* e = &entries[i];
                printf("%d-%04d.ppm at %.1f ms:%s%s%s%s plate #%02x, overlays cover %d/255, %ld pixels of the desktop, %ld dark grey; bright "
                       "%d,%d-%d,%d (neighbours %d,%d-%d,%d and %d,%d-%d,%d, %d px off); windows: %s\n",
                    e->play, e->frame, e->ms, isLifted ? " LIFTED" : "", isDesktop ? " DESKTOP" : "",
                    isGreyFrame ? " GREY" : "", isSize ? " SIZE" : "", c->level, entries[i].cover, c->desktop, c->grey, c->left, c->top,
                    c->right, c->bottom, a->left, a->top, a->right, a->bottom, b->left, b->top, b->right, b->bottom,
                    size, e->windows);
            }
        }
        first = last + 1;
    }
    printf("checked %d frames of %d plays: %d flagged\n", checked, plays, flagged);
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
