#pragma once

#include "tracking/Session.h"

#include <QString>
#include <QWidget>
