#pragma once

#include "controllers/AbstractNotchStatusController.h"
#include "kit/Color.h"
#include "recap/WrappedPeriod.h"
#include "shell/AppModel.h"
