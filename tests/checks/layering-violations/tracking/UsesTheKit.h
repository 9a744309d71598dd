#pragma once

#include "kit/Color.h"
