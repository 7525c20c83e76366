#pragma once

#include "engine/DrumMode.h"

#include <cstdint>

namespace hoopvane
{
/** The engine's side of the kit-wide levels the context processor follows: the other drums'
    slow levels on the registry's level board (how hard the rest of the kit is played) and the
    process-wide peak reference. Every registry call is a single try-lock; a busy lock keeps
    the previous value, because a busy lock is not a silent kit. [audio thread] */
class KitLevels
{
public:
    void setIdHash (std::int32_t hash) noexcept { idHash = hash; }

    /** Phase-2 work: the pressure of the other drums, 0.65 × the loudest weighted low level
        plus 0.35 × the loudest high level, over the compatible peers not locked to this one. */
    double readPressure() noexcept;

    /** Phase-6 work: a tom or a snare top publishes its own slow levels. */
    void publish (DrumMode mode, bool snareSetBottom, double slowLow, double slowHigh) noexcept;

    /** Phase-4 work: while learning, a snare or tom offers its input level to the shared peak
        reference; every instance then reads the reference back. Returns it in dB. */
    double refreshReference (bool learning, DrumMode mode, double inputLevel) noexcept;

    double getPressure() const noexcept { return pressure; }

private:
    std::int32_t idHash = 0;
    double pressure = 0.0;
};
} // namespace hoopvane
