#pragma once

#include "platform/linux/X11IdleSource.h"

#include <QtCore/QObject>
#include <X11/Xlib.h>
