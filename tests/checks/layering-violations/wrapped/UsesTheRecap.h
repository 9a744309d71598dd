#pragma once

#include "onboarding/WelcomeView.h"
#include "recap/WrappedStats.h"
