#pragma once

#include "automode/AutoSkillMonitor.h"
#include "ceremony/CeremonyPreferences.h"
#include "dashboard/DashboardView.h"
