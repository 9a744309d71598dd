#pragma once

#include "platform/Clock.h"
#include "tracking/TrackerCore.h"
