#pragma once

#include "kit/DarkUI.h"
#include "platform/linux/X11IdleSource.h"
#include "shell/PlatformServices.h"
