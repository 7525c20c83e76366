#include "QuietNoteConfirmation.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    /** The wires' first cycles: long enough for both microphones' peaks, short enough to decide
        while the note still sounds. */
    constexpr double peakWindowSeconds = 0.003;
    /** The bottom microphone may hear the snare a little before the top. */
    constexpr double bottomLeadSeconds = 0.0005;
    /** The bottom's block may run after the top's; a note confirmed later than this would open
        the gate after its attack, and the bottom, which follows the top's openings, into
        whatever sounds next (at buffers of 1024 samples and more). */
    constexpr double latestDecisionSeconds = 0.012;
    /** A kick or tom hit reported this long before the sound, or with it, may have made it. */
    constexpr double otherDrumBeforeSeconds = 0.08;
    constexpr double otherDrumAfterSeconds = 0.001;
    constexpr float silentEnergy = 1.0e-20f;
} // namespace

void QuietNoteConfirmation::prepare (double sampleRate) noexcept
{
    const auto samples = [sampleRate] (double seconds)
    { return (std::int64_t) (seconds * sampleRate); };
    peakWindow = samples (peakWindowSeconds);
    bottomLead = samples (bottomLeadSeconds);
    latestDecision = samples (latestDecisionSeconds);
    otherDrumBefore = samples (otherDrumBeforeSeconds);
    otherDrumAfter = samples (otherDrumAfterSeconds);
    quietestNoteGain = std::pow (10.0, -quietestNoteDb / 20.0);
    starts.prepare (sampleRate);
    learnedRatioDb = 0.0;
    learnedHits = 0;
    reset();
}

void QuietNoteConfirmation::reset() noexcept
{
    starts.reset();
    forgetSound();
}

void QuietNoteConfirmation::forgetSound() noexcept
{
    start = noClock;
    ownPeak = 0.0f;
    keyPeak = 0.0;
}

bool QuietNoteConfirmation::process (const Inputs& in, const HighBandHistory& history) noexcept
{
    if (in.bottomSlot < 0)
    {
        reset();
        return false;
    }

    starts.process (in.key, in.thresholdLin * quietestNoteGain);
    if (start == noClock && starts.samplesSinceStart() == 0)
        start = in.clock;
    if (start == noClock)
        return false;

    const auto windowEnd = start + peakWindow;
    if (in.clock <= windowEnd)
    {
        ownPeak = std::max (ownPeak, in.ownHighBand);
        keyPeak = std::max (keyPeak, in.key);
        return false;
    }

    if (in.clock - start > latestDecision)
    {
        forgetSound();
        return false;
    }
    const auto bottomPeak = history.peak (in.bottomSlot, std::max<std::int64_t> (0, start - bottomLead), windowEnd);
    if (! bottomPeak.has_value())
        return false;

    const double ratioDb = 10.0 * std::log10 (std::max (*bottomPeak, silentEnergy) / std::max (ownPeak, silentEnergy));
    const bool loud = keyPeak >= in.thresholdLin;
    const bool quietNote = ! loud && keyPeak >= in.thresholdLin * quietestNoteGain && isLearned() && ratioDb >= learnedRatioDb - ratioToleranceDb
                           && ! beganWithOtherDrum (in.otherDrumHitClock);
    if (loud)
        learn (ratioDb);
    forgetSound();
    return quietNote;
}

void QuietNoteConfirmation::learn (double ratioDb) noexcept
{
    learnedRatioDb = learnedHits == 0 ? ratioDb : learnedRatioDb + learningWeight * (ratioDb - learnedRatioDb);
    learnedHits = std::min (learnedHits + 1, hitsToLearn);
}

bool QuietNoteConfirmation::beganWithOtherDrum (std::int64_t hitClock) const noexcept
{
    return hitClock != noClock && hitClock >= start - otherDrumBefore && hitClock <= start + otherDrumAfter;
}
} // namespace hoopvane
