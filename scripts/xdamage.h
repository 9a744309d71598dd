// The few calls of libXdamage and libXtst the measuring tools in scripts/ use, with the Damage event's layout: their
// client headers are not installed everywhere. Include after <X11/Xlib.h> and <X11/Xutil.h>.
#pragma once

typedef XID Damage;
Bool XDamageQueryExtension(Display*, int*, int*);
Damage XDamageCreate(Display*, Drawable, int level);
void XDamageSubtract(Display*, Damage, XID repair, XID parts);
int XTestFakeKeyEvent(Display*, unsigned int, Bool, unsigned long);
enum { damageReportRawRectangles = 0, damageReportNonEmpty = 3, damageNotify = 0 };
// libXdamage's XDamageNotifyEvent.
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Drawable drawable;
    Damage damage;
    int level;
    Bool more;
    Time timestamp;
    XRectangle area;
    XRectangle geometry;
} DamageNotifyEvent;
