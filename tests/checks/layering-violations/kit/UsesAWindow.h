#pragma once

#include "panel/SkillChip.h"
#include "tracking/Skill.h"

#include <QWidget>
