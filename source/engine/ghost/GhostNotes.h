#pragma once

#include "engine/dsp/Biquad.h"

#include <array>

namespace hoopvane
{
/** Lets a snare top open for the quiet ghost notes that its locked bottom microphone hears.

    When the bottom claims a hit, a 30 ms window opens on the top; if the top's expander is
    closed in that window, it opens at once as a ghost, capped at a level that follows how loud
    the note is, and holds for at most 200 ms. While a ghost sounds, a little of the snare's body
    (100-800 Hz of the delayed input, 1 ms earlier) is blended in and the output lifted by up to
    4 dB, so a ghost note keeps its weight although the gate barely opens.

    Real-time contract: prepare() on the preparation thread; everything else on the audio thread. */
class GhostNotes
{
public:
    /** What the expander is told in one sample. */
    struct Control
    {
        bool openNow = false; ///< open the expander at once as a ghost
        double releaseScale = 1.0; ///< scale of the smoothers' release times while the ghost lasts
        double gainCap = 1.0; ///< cap on the expander's overall gain; 1 = none
    };

    /** Inputs of one sample, before the expander runs. */
    struct Inputs
    {
        bool allowed = false; ///< a learned snare top (not judged bottom) with a locked partner
        bool ghostModeOn = false; ///< "GHOST_MODE"
        bool bottomPartner = false;
        bool trigger = false;
        bool expanderClosed = false;
        bool openFlag = false; ///< the expander's normal open flag of the previous sample
        double key = 0.0;
        double thresholdLin = 1.0;
        double match = 1.0;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** [audio thread] */
    Control control (const Inputs& in) noexcept;

    /** Ghost gain and body blend on the expander's output pair. `s2` is the mid band's smoothed
        gain, `duck` the kick/tom duck factor, (dL, dR) the delayed input. [audio thread] */
    void apply (double& left, double& right, double s2, double duck, double dL, double dR) noexcept;

    bool isActive() const noexcept { return pending || holdSamples > 0; }
    /** No ghost and no window or block counting down: control() of a sample that may not start
        one returns the defaults and changes nothing. */
    bool isIdle() const noexcept { return ! isActive() && triggerCountdown == 0 && ghostWindow == 0 && blocking == 0; }
    bool isRunning() const noexcept { return isActive(); }
    double getLevel() const noexcept { return level; }

private:
    void startWindow (const Inputs& in) noexcept;
    void settle (const Inputs& in) noexcept;
    void countDown() noexcept;
    /** The ghost's gain and body blend, while they are away from rest. */
    void lift (double& left, double& right, double s2, double duck) noexcept;
    double bodyOf (int channel) noexcept;

    static constexpr int historySize = 256;

    // Constants of the rate
    int triggerWindow = 0, ghostWindowLength = 0, settleTime = 0, holdTime = 0, blockingTime = 0, historyOffset = 0;
    double gainRise = 0.0, gainFall = 0.0, blendRise = 0.0, blendFall = 0.0;
    BiquadCoefficients bodyHighPass, bodyLowPass;

    // Windows and latches
    int triggerCountdown = 0, ghostWindow = 0, blocking = 0;
    bool latchedGhostMode = false, latchedBottom = false;

    // The ghost
    bool pending = false;
    int settleCountdown = 0;
    int holdSamples = 0;
    double level = 1.0;
    double releaseScale = 1.0;
    double ghostGain = 1.0, blend = 0.0;

    // Body of the snare, 1 ms earlier
    std::array<std::array<float, historySize>, 2> history {};
    int writeIndex = 0;
    std::array<BiquadState, 2> highPassState, lowPassState;
};
} // namespace hoopvane
