// The watchers and the change notice live with the platform classes, which use them too.
#pragma once

#include "platform/Watchers.h"
