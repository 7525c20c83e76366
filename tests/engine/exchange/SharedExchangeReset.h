#pragma once

#include "engine/exchange/HighBandHistory.h"
#include "engine/exchange/HitEventRing.h"
#include "engine/exchange/InstanceSlotTable.h"
#include "engine/exchange/SharedClock.h"
#include "link/SharedInstanceRegistry.h"

/** Every test that links instances starts from an empty process: no entries, no slots taken,
    no events in the ring, no high-band history and the shared clock at 0. */
inline void resetSharedExchange()
{
    hoopvane::SharedInstanceRegistry::get().resetForTests();
    hoopvane::HitEventRing::get().resetForTests();
    hoopvane::InstanceSlotTable::get().resetForTests();
    hoopvane::HighBandHistory::get().resetForTests();
    hoopvane::SharedClock::get().resetForTests();
}
