#pragma once

#include <array>

namespace hoopvane
{
/** Holds the largest remote suspicion for 480 samples, then lets it go to 0, so a bleed's tail
    stays suspicious after its level left the expected band. [audio thread] */
class SuspicionHold
{
public:
    static constexpr int holdSamples = 480;

    double next (double now) noexcept
    {
        if (now > 0.0 && now >= held)
        {
            held = now;
            remaining = holdSamples;
        }
        else if (remaining > 0 && --remaining == 0)
        {
            held = 0.0;
        }
        return held;
    }

    bool isIdle() const noexcept { return remaining == 0; }
    void reset() noexcept { *this = {}; }

private:
    double held = 0.0;
    int remaining = 0;
};

/** The three groups' duck limits in dB: quick to go down when bleed arrives, slow to come back,
    so the duck does not flutter with the hits' ages. [audio thread] */
class DuckLimits
{
public:
    static constexpr int numGroups = 3;

    /** Moves each group's limit toward its target and returns the gain of those below -0.5 dB. */
    double next (const std::array<double, numGroups>& targetsDb) noexcept;

    bool isIdle() const noexcept { return limitsDb == std::array<double, numGroups> {}; }
    void reset() noexcept { limitsDb = {}; }

private:
    std::array<double, numGroups> limitsDb {};
};
} // namespace hoopvane
