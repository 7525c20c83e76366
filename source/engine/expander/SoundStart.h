#pragma once

#include "AttackReleaseFollower.h"
#include "engine/dsp/Units.h"

#include <algorithm>

namespace hoopvane
{
/** When the sound now on this microphone began: the first sample at which its level rose well over
    its average of the last few milliseconds, not far under the threshold.

    A linked instance reports its hit from the moment its own drum sounded, and that drum's bleed
    reaches this microphone only after it. A sound that began here before the reported hit is
    therefore not its bleed: a ghost note played just ahead of the kick is the snare's own.

    Real-time contract: prepare() on the preparation thread; the rest on the audio thread. */
class SoundStart
{
public:
    static constexpr int longAgo = 1 << 20;
    /** Rises this soon after a start belong to the same sound (its first cycles). */
    static constexpr double defaultSameSoundMs = 10.0;

    /** `sameSoundMs`: how long after a start a further rise still counts as the same sound. */
    explicit SoundStart (double sameSoundMs = defaultSameSoundMs) noexcept : oneSoundMs (sameSoundMs) {}

    void prepare (double sampleRate) noexcept
    {
        averageWeight = 1.0 - AttackReleaseFollower::coefficientFor (averageMs, sampleRate);
        envelopeFall = AttackReleaseFollower::coefficientFor (envelopeReleaseMs, sampleRate);
        oneSoundSamples = samplesForMs (oneSoundMs, sampleRate);
        reset();
    }

    void reset() noexcept
    {
        envelope = average = 0.0;
        samplesSince = longAgo;
        rising = false;
    }

    /** `level` is the rectified input level; rises that stay under `floorLevel` are not
        counted. [audio thread] */
    void process (double level, double floorLevel) noexcept
    {
        envelope = flushTiny (std::max (level, envelopeFall * envelope));
        const bool risingNow = envelope > riseOverAverage * average && envelope > floorLevel;
        const bool newSound = risingNow && ! rising && samplesSince >= oneSoundSamples;
        samplesSince = newSound ? 0 : std::min (samplesSince + 1, longAgo);
        rising = risingNow;
        average = flushTiny (average + averageWeight * (envelope - average));
    }

    /** Samples since the current sound began; longAgo when none did. */
    int samplesSinceStart() const noexcept { return samplesSince; }

private:
    /** 12 dB over the average of the last 5 ms: a new sound, not the ripple of one that goes on. */
    static constexpr double riseOverAverage = 4.0;
    static constexpr double averageMs = 5.0;
    /** Rides over the waveform's cycles without hiding a new sound. */
    static constexpr double envelopeReleaseMs = 2.0;

    double oneSoundMs;
    double averageWeight = 0.0, envelopeFall = 0.0;
    int oneSoundSamples = 0;
    double envelope = 0.0, average = 0.0;
    int samplesSince = longAgo;
    bool rising = false;
};
} // namespace hoopvane
