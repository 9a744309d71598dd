#pragma once

#include "composition/LinuxPlatform.h"
#include "platform/linux/X11IdleSource.h"
#include "shell/AppModel.h"
#include "tracking/Skill.h"
