#pragma once

#include <vector>

namespace hoopvane::tools
{
/** The threshold gate a user already has in any DAW, as the reference Hoopvane is measured
    against. No look-ahead: the detector is a peak follower on the instantaneous magnitude
    (instant rise, exponential fall), and the gain moves in straight lines in dB between 0 dB
    and the floor, over the attack when opening and over the release when closing. */
class PlainGate
{
public:
    struct Settings
    {
        double openThresholdDbfs = -18.0;
        double hysteresisDb = 6.0;
        double attackMs = 0.3;
        double holdMs = 40.0;
        double releaseMs = 100.0;
        double floorDb = -18.0;
    };

    PlainGate (const Settings& settings, double sampleRate);

    /** Advances the gate by one input sample and returns the linear gain for that sample. */
    float nextGain (float sample);

private:
    bool detectorKeepsOpen (float sample);

    float openLevel, closeLevel, detectorDecay;
    double floorDb, attackStepDb, releaseStepDb;
    int holdSamples;

    float envelope = 0.0f;
    bool open = false;
    int holdLeft = 0;
    double gainDb;
};

/** The plain gate's defaults as the score uses them: opening 18 dB under the track's peak and
    closing 6 dB lower, with its floor at `floorDb` (the depth of the plug-in's "RANGE"). */
PlainGate::Settings plainGateSettings (float trackPeak, double floorDb);

/** The gain per sample of a plain gate set up for the track's peak. */
std::vector<float> plainGateGains (const float* input, int numSamples, double sampleRate, double floorDb);

/** Renders a whole track through a plain gate set up for that track's peak. */
std::vector<float> renderPlainGate (const float* input, int numSamples, double sampleRate, double floorDb);
} // namespace hoopvane::tools
