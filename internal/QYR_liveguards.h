// Scope guards for routines whose call outs (a handler, a watcher notice, a paint that
// raises paint events) may free the object they work on, and with it what the object
// holds: a canvas batch and a field put back only while their owner still lives (see
// TAlive in platform/Classes.h).  The charts and the 3-D plots share them.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/internal/OwnedRollback.h"

namespace qyr::detail {

// A batch of drawing calls on a canvas that a handler called during the batch may free,
// with the control or the bitmap that holds it: TCanvasBatch itself ends a batch only on a
// canvas that still lives.
using TLiveBatch = TCanvasBatch;

// TOwnedRollback: a field of an object put back only while the object lives
// (platform/internal/OwnedRollback.h, which the platform's controls use too).

}  // namespace qyr::detail
