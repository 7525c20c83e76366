#pragma once

#include "engine/Bands.h"
#include "engine/exchange/HighBandHistory.h"
#include "engine/expander/SoundStart.h"

#include <cstdint>

namespace hoopvane
{
/** On a snare top: tells a quiet note of the snare from the bleed of the hi-hat or the kick by
    what the locked snare-bottom microphone heard at the same moment.

    Under the snare the bottom microphone hears the wires about as loudly as the top does, while
    the drum's shell shades it from the hi-hat and the cymbals, whose bleed reaches it several
    dB quieter than the top. So the ratio of the two microphones' high-band (3.5 to 7 kHz) peaks
    in the first milliseconds of a sound is a property of where the sound came from, not of how
    hard it was played: learned from the top's own loud hits, it confirms a quiet sound that
    shows the same ratio as the snare's own, where the level alone cannot (the hi-hat's bleed
    reaches the top as loudly as a ghost note does).

    A sound begins where the key rises 12 dB over its recent average, not far under the
    threshold; unlike the expander's own sound start, a rise 2 ms after another counts as a new
    sound, so a ghost note just after a hi-hat stroke is weighed for itself. It is weighed once
    the bottom has published the window (its block may run after the top's), at most 12 ms after
    it began; a sound that began with another drum's reported hit is left to the other rules.

    Real-time contract: prepare() and reset() on the preparation thread or at a block start;
    process() on the audio thread, once per sample. */
class QuietNoteConfirmation
{
public:
    static constexpr std::int64_t noClock = -1;

    struct Inputs
    {
        std::int64_t clock = 0; ///< shared clock of this sample
        float ownHighBand = 0.0f; ///< this microphone's high-band energy now
        double key = 0.0; ///< the expander's key
        double thresholdLin = 1.0;
        int bottomSlot = -1; ///< the locked snare bottom's slot, or -1
        std::int64_t otherDrumHitClock = noClock; ///< the youngest kick or tom hit reported, on the shared clock
    };

    /** The energy of the high bands (3.5, 5 and 7 kHz) that both microphones compare. */
    static float highBandEnergy (const BandValues& fastEnergy) noexcept
    {
        return (float) (fastEnergy[band::hz3k5] + fastEnergy[band::hz5k] + fastEnergy[band::hz7k]);
    }

    /** Forgets what was learned. */
    void prepare (double sampleRate) noexcept;
    /** Forgets the sounds heard so far; keeps the learned ratio. */
    void reset() noexcept;

    /** True on the sample at which a quiet sound is confirmed as the snare's own. */
    bool process (const Inputs& in, const HighBandHistory& history) noexcept;

    /** The bottom's high-band peak over the top's at the top's own hits, in dB; 0 until learned. */
    double getLearnedRatioDb() const noexcept { return learnedRatioDb; }
    bool isLearned() const noexcept { return learnedHits >= hitsToLearn; }

private:
    static constexpr int hitsToLearn = 3;
    static constexpr double learningWeight = 0.2;
    /** A quiet note lies at most this far under the threshold; quieter sounds stay bleed. */
    static constexpr double quietestNoteDb = 14.0;
    /** How much lower than the snare's own the ratio of a quiet note may lie. */
    static constexpr double ratioToleranceDb = 2.0;
    /** Rises this soon after a start belong to the same sound. */
    static constexpr double sameSoundMs = 2.0;

    void forgetSound() noexcept;
    void learn (double ratioDb) noexcept;
    bool beganWithOtherDrum (std::int64_t hitClock) const noexcept;

    // Windows, in samples.
    std::int64_t peakWindow = 144, bottomLead = 24, latestDecision = 576, otherDrumBefore = 3840, otherDrumAfter = 48;

    SoundStart starts { sameSoundMs };
    double quietestNoteGain = 0.2;
    std::int64_t start = noClock;
    float ownPeak = 0.0f;
    double keyPeak = 0.0;
    double learnedRatioDb = 0.0;
    int learnedHits = 0;
};
} // namespace hoopvane
