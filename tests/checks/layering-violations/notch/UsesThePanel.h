#pragma once

#include "kit/Color.h"
#include "notch/NotchMetrics.h"
#include "panel/SkillChip.h"
