#pragma once

#include "ContextLevels.h"
#include "engine/DrumMode.h"
#include "engine/dsp/Biquad.h"
#include "engine/expander/AttackReleaseFollower.h"

#include <limits>

namespace hoopvane
{
/** Follows how loudly the rest of the kit plays and turns it into the "CONTEXT" key offset: a
    snare or tom gets its full offset while the kit is quiet, and less, down to none, as the kit
    gets louder. The kit's loudness is the pressure the other instances report, or a snare's own
    slow level; with "SC_SRC" = "Context" a side chain runs the same law a second time on its own
    filters and followers, sharing only the gain state.

    prepare(), reset() and setMode() run outside the audio callback (or between blocks); the
    rest on the audio thread.
*/
class ContextProcessor
{
public:
    /** Reference until the first block hands one over, in dB (the shared reference's start). */
    static constexpr double defaultRefDb = -10.0;

    /** Starts in tom mode, the "MODE" default. */
    ContextProcessor() noexcept;

    /** Filters and follower coefficients for the rate; everything adaptive back to rest. */
    void prepare (double sampleRate) noexcept;

    /** Filter and follower states, o, r and ctx to rest; mode and block settings survive. */
    void reset() noexcept;

    /** Offset O, range Rg and threshold distance T of the mode; a snare measures the kit with
        its own slow low level instead of the pressure. */
    void setMode (DrumMode mode) noexcept;

    /** Block start: "CONTEXT" on/off, the pressure p from the other instances (linear level)
        and the shared reference refDb. [audio thread] */
    void beginBlock (bool contextOn, double pressure, double refDb) noexcept;

    /** One sample of the drum's own undelayed mono input; while a hit is in progress the
        followers hold, so the drum does not count itself as the kit. [audio thread] */
    void process (double x, bool hitInProgress) noexcept;

    /** One side-chain mono sample for "SC_SRC" = "Context", after process() of the same sample.
        Its followers never hold: the side chain carries no hit of this drum. [audio thread] */
    void processSideChain (double sc) noexcept;

    /** ctx: the smoothed key offset in dB the expander reads. */
    double getContextOffsetDb() const noexcept { return ctx; }
    /** o: the gain state in dB, ≤ 0 (`contextReductionDb`). */
    double getReductionDb() const noexcept { return o; }
    /** −r: the smoothed reduction in dB, ≤ 0 (`contextMeterDb`). */
    double getMeterDb() const noexcept { return -reduction.getValue(); }
    /** L3 of the drum's microphone, for the level board's levelA. */
    double getSlowLowLevel() const noexcept { return own.getSlowLow(); }
    /** H2 of the drum's microphone, for the level board's levelB. */
    double getSlowHighLevel() const noexcept { return own.getSlowHigh(); }

private:
    void updateBlockTargets() noexcept;
    double targetFor (double level) const noexcept;
    void follow (double target) noexcept;
    double targetOf (const ContextLevels& path) const noexcept;

    double ctxStep = 0.0; // 1 / (0.2 fs)

    // Mode
    double offsetDb = 0.0, rangeDb = 0.0, thresholdDistanceDb = 0.0;
    bool usesOwnLevel = false;

    // Block settings and what they give for the block
    bool enabled = true;
    double pressure = 0.0, refDb = defaultRefDb;
    double thresholdDb = 0.0, thresholdLevel = 0.0, fullRangeLevel = 0.0;
    double pressureTarget = 0.0;
    /** The settings the levels and the pressure target were last worked out for. */
    static constexpr double notWorkedOut = std::numeric_limits<double>::quiet_NaN();
    struct
    {
        double thresholdDb = notWorkedOut, rangeDb = notWorkedOut, pressure = notWorkedOut;
    } levelsFor;

    // Signal paths
    ContextLevels own, sideChain;
    Biquad sideChainLowPass, sideChainHighPass;

    // Gain state shared by both paths
    double o = 0.0, ctx = 0.0;
    AttackReleaseFollower reduction;
    /** The target of the last step if it changed none of the states; NaN, which equals no
        target, otherwise or when a block's settings may have changed the step. */
    static constexpr double notSettled = std::numeric_limits<double>::quiet_NaN();
    double settledTarget = notSettled;
};
} // namespace hoopvane
