#pragma once

#include "automode/AutoSkillMonitor.h"
#include "dashboard/DashboardView.h"
