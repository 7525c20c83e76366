#pragma once

#include "AttackReleaseFollower.h"
#include "BandShaper.h"
#include "DecayMeasurement.h"
#include "ExpanderVoicing.h"
#include "GainLaw.h"
#include "HitRateMonitor.h"
#include "SoundStart.h"
#include "engine/DrumMode.h"
#include "engine/detection/DetectorReadings.h"
#include "engine/detection/Fingerprint.h"
#include "engine/dsp/Biquad.h"

#include <array>
#include <limits>

namespace hoopvane
{
/** Where the expander stands with the current opening. */
enum class HitState : int
{
    Closed = 0,
    Checking = 1,
    Open = 2,
    Rejecting = 3
};

/** Everything the expander reads in one sample. */
struct ExpanderInputs
{
    /** The age of a remote hit that is not there. */
    static constexpr int noRemoteHit = std::numeric_limits<int>::max();

    double delayedLeft = 0.0, delayedRight = 0.0; ///< dL, dR: the pair the gains apply to
    double inputLeft = 0.0, inputRight = 0.0; ///< the undelayed, sanitised pair: level and key
    double match = 1.0; ///< the effective match m
    /** Slow band energies, windowClosed and env of this sample; null reads as silence. */
    const DetectorReadings* readings = nullptr;
    /** The bleed score of the latest closed hit window. */
    double hitBleedScore = 0.0;
    double contextOffsetDb = 0.0; ///< ctx
    bool bleedConsistent = false; ///< the sound looks like another instance's bleed
    /** The strongest evidence from the linked instances that this sound is their bleed: the
        bleed probability or the held suspicion of the profiles (0 … 1). */
    double remoteBleedEvidence = 0.0;
    int tomGroupHitAgeSamples = noRemoteHit;
    int kickGroupHitAgeSamples = noRemoteHit;
    int snareGroupHitAgeSamples = noRemoteHit;
    double eqLowDb = 0.0, eqMidDb = 0.0, eqHighDb = 0.0; ///< bleed equaliser
    /** The ghost-note stage's cap on max(S1, S2, S3); 1 = none. */
    double gainCap = 1.0;
    /** On a snare bottom: the snare top locked to it has opened its gate on a hit (while it stays
        open, and for at least the follow time after the opening). */
    bool snareTopGateOpen = false;
};

/** The three-band downward expander that closes the microphone between the drum's hits.

    The key is the undelayed level scaled by the fingerprint match, so the gate opens ahead of
    the sound it lets through. Each opening is accepted, checked and confirmed or rejected by the
    hit state machine; release times follow "SUSTAIN", the measured decay of the drum and the
    playing rate. Band indices are 0 low, 1 mid, 2 high.

    prepare() and reset() run on the preparation thread; the rest on the audio thread.
*/
class Expander
{
public:
    using BandTriple = std::array<double, 3>;

    struct Output
    {
        double left, right;
    };

    void prepare (double sampleRate);

    /** Closed, counters 0, key followers 0, gain smoothers and gate value 1 (open), band gains
        0 dB, no decay measurement running. The adaptive releases and their flag survive. */
    void reset() noexcept;

    /** Per-drum constants and the detection band; learnedFingerprint is null until the instance
        has learned. Filters are only redesigned when the band changes. [audio thread] */
    void configure (DrumMode mode, bool snareBottom, const Fingerprint* learnedFingerprint) noexcept;

    /** Ratios, releases and thresholds for the block. confirmLevel > 0 is the learned level
        that confirms an opening as the drum's own hit; every opening is then judged by it and
        the gate opens only for confirmed hits. Without it, ownHitLevel > 0 is the learned level
        that judges the openings coinciding with another drum's hit reported by a linked
        instance, whose bleed the spectral rules may take for this drum. [audio thread] */
    void beginBlock (double sustainMs, double thresholdDb, double rangeDb, double confirmLevel = 0.0, double ownHitLevel = 0.0) noexcept;

    /** [audio thread] */
    Output process (const ExpanderInputs& in) noexcept;

    //==============================================================================
    /** Gf: the smoothed overall openness that drives the tone stage and the hit bookkeeping. */
    double getGateValue() const noexcept { return gateValue; }
    /** max(S1, S2, S3) after the ghost-note cap, for the meters. */
    double getFinalGain() const noexcept { return finalGain; }

    HitState getHitState() const noexcept { return hitState; }
    bool isHitInProgress() const noexcept { return hitInProgress; }
    /** The peak of env since the hit in progress was accepted. */
    double getHitPeakEnvelope() const noexcept { return hitPeakEnvelope; }
    void clearHitInProgress() noexcept;
    bool wasHitAcceptedThisSample() const noexcept { return hitAcceptedThisSample; }

    /** A ghost note on a snare top: the closed gate opens at once, without the checks of a
        normal opening. [audio thread] */
    void openForGhostNote (double env) noexcept;
    /** A quiet sound that the snare's other microphone confirms as the drum's own: the gate opens
        if closed, and an open gate's bands open as for a hit at the threshold. A sound being
        checked or rejected is left to its judgement. [audio thread] */
    void confirmQuietOwnNote (double env) noexcept;
    /** Scales the smoothers' release times (1 = as set); applied when it changes. [audio thread] */
    void setReleaseScale (double scale) noexcept;
    /** The key of the last sample and the open flag its gain law gave. */
    double getKey() const noexcept { return lastKey; }
    bool getOpenFlag() const noexcept { return lastOpenFlag; }
    /** For a drum judged by its spectrum (a snare): another drum's hit reported at most this many
        samples ago came after the sound now sounding here began, so that sound is not its bleed;
        -1 when no sound began within the time such bleed takes to arrive. */
    int getSoundStartAge() const noexcept;
    double getThresholdLin() const noexcept { return thresholdLin; }
    double getAcceptMatch() const noexcept { return acceptMatch; }
    double getConfirmLevel() const noexcept { return confirmLevel; }

    BandTriple getKeyFollowers() const noexcept { return valuesOf (keyFollowers); }
    const BandTriple& getTargets() const noexcept { return targets; }
    BandTriple getSmoothedGains() const noexcept { return valuesOf (smoothers); }
    const BandTriple& getBandGainsDb() const noexcept { return bandGainsDb; }

    const DetectionBand& getDetectionBand() const noexcept { return band; }
    const DecayMeasurement& getDecayMeasurement() const noexcept { return decay; }
    double getReleaseFactor() const noexcept { return hitRate.getFactor(); }

private:
    using Followers = std::array<AttackReleaseFollower, 3>;
    static constexpr double matchingKeyGain = 0.75 + 0.55;

    /** The slow-band picture of the sound that the state machine compares against. */
    struct Balance
    {
        double lowEnergy = 0.0; ///< e63 + e125
        double hfLfRatio = 0.0; ///< (e5000 + e7000 + e10000) / (e63 + e125)
        const BandValues* slowEnergy = nullptr;

        static Balance of (const BandValues& slowEnergy) noexcept;
        /** The full spectral centroid: only worked out where an opening is judged. */
        double centroidHz() const noexcept;
    };

    /** The balance of the sound an opening was accepted on. */
    struct AcceptedBalance
    {
        double lowEnergy = 0.0, centroidHz = 0.0;
    };

    static BandTriple valuesOf (const Followers& followers) noexcept;

    void applyVoicing() noexcept;
    void designBandFilters() noexcept;
    void deriveBlockValues() noexcept;
    void deriveGainLaws() noexcept;
    void applyReleases() noexcept;

    double keyFor (double level, double match, double contextOffsetDb, double hfLfRatio) const noexcept;
    void updateKeyFollowers (double key, double level) noexcept;
    bool computeTargets() noexcept;

    void stepHitState (bool openFlag, const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept;
    void stepClosed (bool openFlag, const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept;
    void stepChecking (const ExpanderInputs& in, const Balance& now) noexcept;
    bool confirmsAtOnce (const ExpanderInputs& in, const Balance& now) const noexcept;
    void stepOpen (const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept;
    bool newHitWhileOpen() const noexcept;
    bool keyStayedUnderThreshold() noexcept;
    bool judgesByLevel() const noexcept { return confirmLevel > 0.0 || openingJudgedByLevel; }
    /** The level that confirms an opening judged by level as the drum's own hit. */
    double levelToConfirm() const noexcept { return confirmLevel > 0.0 ? confirmLevel : ownHitLevel; }
    bool coincidesWithOtherDrum (const ExpanderInputs& in) const noexcept;
    /** A confirmed hit of a learned drum opens within the short look-ahead. */
    bool opensConfirmedHit() const noexcept { return hitState == HitState::Open && (learned || judgesByLevel()); }
    /** The level at which a sound that matches the drum reaches the threshold. */
    double thresholdLevel() const noexcept { return thresholdLin / matchingKeyGain; }
    void stepCheckingByLevel (const ExpanderInputs& in) noexcept;
    bool knownAsBleed (const ExpanderInputs& in) const noexcept;
    void holdBandsAfterRejection() noexcept;
    void holdUnconfirmedBands() noexcept;
    void stepRejecting() noexcept;
    void acceptHit (HitState next, const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept;
    void enterState (HitState next) noexcept;
    void holdRejectedBands() noexcept;
    void pullClosedBands (bool openFlag, const ExpanderInputs& in) noexcept;
    int otherDrumHitAge (const ExpanderInputs& in) const noexcept;
    bool remoteTomHitHoldsBands (const ExpanderInputs& in) const noexcept;
    bool soundBeganBeforeOtherDrum (const ExpanderInputs& in) const noexcept;

    void smoothGains (double gainCap) noexcept;
    bool tailHoldsNothing() noexcept;
    void updateGateValue() noexcept;
    void updateBandGains (const ExpanderInputs& in, const Balance& now) noexcept;
    /** A smoothed gain in dB for the band gains: 0 near unity, RANGE near silence. The last
        gain and its value are kept per band, so a settled smoother needs no logarithm. Always
        inlined: the optimiser split it and called the part that converts on every sample. */
    [[gnu::always_inline]] inline double bandGainDb (size_t band, double gain) noexcept;

    bool isSnareTop() const noexcept { return mode == DrumMode::snare && ! snareBottom; }

    //==============================================================================
    double sampleRate = 44100.0;
    DrumMode mode = DrumMode::tom;
    bool snareBottom = false;
    bool learned = false;
    const ExpanderVoicing* voicing = &ExpanderVoicing::forDrum (DrumMode::tom, false);
    DetectionBand band = detectionBandFor (DrumMode::tom, false, nullptr);

    // Constants of the rate and the voicing
    int checkSamples = 0, rejectSamples = 0, minimumOpenSamples = 0, retriggerSamples = 0;
    double bandGainCoefficient = 0.0, confirmedBandGainCoefficient = 0.0;
    double bleedReleaseCoefficient = 0.0;
    double quietTailReleaseCoefficient = 0.0;
    int otherDrumWindowSamples = 0, soundLeadSamples = 0;
    bool otherDrumSounds = false;
    double lowAttackCoefficient = 0.0, confirmedLowAttackCoefficient = 0.0;

    // Block values
    double sustainMs = 150.0, thresholdDb = 0.0, thresholdLin = 1.0, rangeDb = 0.0, rangeLin = 1.0;
    double confirmLevel = 0.0, ownHitLevel = 0.0;
    double releaseScale = 1.0;
    double lastKey = 0.0;
    bool lastOpenFlag = false;
    double sustainScale = 1.0; ///< s' = 0.7 s + 0.8
    std::array<GainLaw, 3> laws;
    BandTriple openThresholds {}, exitThresholds {};
    /** What the gain laws were last derived from: settings that stay put need no new powers. */
    struct LawInputs
    {
        const ExpanderVoicing* voicing = nullptr;
        DrumMode mode = DrumMode::tom;
        double sustainMs = 0.0, thresholdDb = 0.0, rangeDb = 0.0;

        bool operator== (const LawInputs&) const = default;
    };
    LawInputs lawInputs;
    /** The release times the smoothers' coefficients were last worked out for. */
    BandTriple appliedReleaseMs {};

    // Key
    Biquad levelHighPass;
    double previousLevelHighPass = 0.0;
    Followers keyFollowers;

    // Gains
    BandTriple targets {};
    Followers smoothers;
    double finalGain = 1.0;
    double gateValue = 1.0;
    BandTriple bandGainsDb {};
    struct CachedDb
    {
        double gain = -1.0, db = 0.0;
    };
    std::array<CachedDb, 3> bandDbCache {};
    BandShaper shaper;

    // Hit state
    HitState hitState = HitState::Closed;
    int stateCounter = 0;
    AcceptedBalance acceptedBalance;
    double acceptMatch = 1.0;
    BandTriple rejectedGains {};
    double rejectedKey = 0.0;
    /** A rejection holds the bands until their laws come down by themselves. */
    bool heldAfterRejection = false;
    bool hitInProgress = false;
    double hitPeakEnvelope = 0.0;
    bool hitAcceptedThisSample = false;
    bool hitWindowClosedSinceAcceptance = false;
    /** A new opening is accepted only after the fast band has been below its open threshold,
        so a long tail or a rejected sound that goes on is not taken for a new hit. */
    bool openingArmed = true;
    /** The opening in progress is judged by level although the drum's openings are not. */
    bool openingJudgedByLevel = false;
    int samplesKeyUnder = 0;
    int samplesQuietTail = 0;
    int quietTailWaitSamples = 0;
    double quietTailKey = 0.0;
    /** Under this level no sound counts as begun. */
    double soundStartFloor = 0.0;
    /** The level rose steeply at the top of the band in this sample. */
    bool steepRise = false;
    double inputLevel = 0.0;
    double levelPeakSinceAcceptance = 0.0;
    static constexpr int noRecentOnset = std::numeric_limits<int>::max() / 2;
    int samplesSinceOnset = noRecentOnset;
    BandTriple heldTargets {};
    SoundStart soundStart;

    DecayMeasurement decay;
    HitRateMonitor hitRate;
};
} // namespace hoopvane
