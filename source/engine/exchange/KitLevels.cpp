/*
 * Passes the engine's kit-level traffic to the shared registry: it reads the other drums'
 * pressure, publishes this drum's slow levels, and offers or reads the shared peak reference.
 */
#include "KitLevels.h"

#include "link/SharedInstanceRegistry.h"

namespace hoopvane
{
double KitLevels::readPressure() noexcept
{
    float weightedLow = 0.0f, high = 0.0f;
    // When readLevels returns false, the stored pressure is returned unchanged.
    if (SharedInstanceRegistry::get().readLevels (idHash, weightedLow, high))
        pressure = 0.65 * weightedLow + 0.35 * high;
    return pressure;
}

void KitLevels::publish (DrumMode mode, bool snareSetBottom, double slowLow, double slowHigh) noexcept
{
    // A kick publishes nothing, and neither does a snare set to bottom.
    const bool snareTop = mode == DrumMode::snare && ! snareSetBottom;
    if (mode == DrumMode::tom || snareTop)
        SharedInstanceRegistry::get().writeLevels (idHash, (float) slowLow, (float) slowHigh, snareTop);
}

double KitLevels::refreshReference (bool learning, DrumMode mode, double inputLevel) noexcept
{
    auto& registry = SharedInstanceRegistry::get();
    // A kick never offers its level, even while learning; it only reads the reference.
    if (learning && mode != DrumMode::kick)
        return registry.updateSharedPeakReference (inputLevel);
    return registry.getSharedPeakRefDb();
}
} // namespace hoopvane
