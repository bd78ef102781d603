// The watchers and the change notice live with the platform classes, which use them too;
// this header keeps the former place of TWatchers and TChangeNotifier.
#pragma once

#include "platform/Export.h"
#include "platform/Watchers.h"

QYR_PUBLIC_BEGIN
QYR_PUBLIC_END
