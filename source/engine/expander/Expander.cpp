#include "Expander.h"
#include "engine/dsp/Units.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr int low = 0, mid = 1, high = 2;

    constexpr double keyAttackMs = 0.15;
    constexpr Expander::BandTriple smootherAttackMs { 2.0, 0.4, 0.3 };
    constexpr double minimumReleaseMs = 0.01;
    constexpr double snareTopOpenKeyLift = 3.981071705534972; ///< +12 dB

    /** The band floors relative to "RANGE": the mid and high bands may close a little further. */
    constexpr Expander::BandTriple floorScale { 1.0, 0.9, 0.75 };
    /** Open and exit thresholds keep this distance above a floor, so a gentle "RANGE" can still
        tell open from closed. */
    constexpr double floorMargin = 1.1;
    constexpr double openThreshold = 0.5;
    constexpr Expander::BandTriple exitThreshold { 0.15, 0.2, 0.25 };
    constexpr double minimumOpenMs = 5.0;
    /** A sound judged not to be the drum falls this fast, not by the drum's own release. */
    constexpr double bleedReleaseMs = 8.0;
    /** A tail whose key has stayed this far under the threshold for the wait below (scaled as
        the releases are by "SUSTAIN") holds nothing of a learned kick or tom any more, and falls
        by its own release. A kick's threshold sits 20 dB under its quietest hit, to catch the
        first rising cycle, and its damped tail is gone a little further down; a tom's sits 8 dB
        under, and its ring is left well below that. */
    double quietTailBelowThresholdDb (DrumMode mode) noexcept { return mode == DrumMode::kick ? 6.0 : 12.0; }
    constexpr double quietTailWaitMs = 30.0;
    /** A key this many times the one a rejection was made on belongs to a new sound. */
    constexpr double newSoundOverRejected = 2.0;
    constexpr double quietTailReleaseMs = 30.0;
    /** A confirmed hit of a learned drum needs no slow low-band attack against
        clicks: the gate must be open within the short look-ahead. */
    constexpr double confirmedLowAttackMs = 0.5;
    /** A new hit of a drum whose gate is still open counts from this long after the last one. */
    constexpr double retriggerMs = 30.0;
    /** How long after a linked instance reports another drum's hit its bleed may arrive here. */
    constexpr double otherDrumWindowMs = 80.0;
    /** A sound that began here this long before another drum's reported hit is not its bleed:
        the reported time is that drum's own onset, and its sound needs longer to get here. */
    constexpr double soundLeadMs = 1.0;
    /** Sounds that start further under the threshold do not count as a start. */
    constexpr double soundStartUnderThreshold = 0.25;

    constexpr double levelHighPassQ = 0.65; // alpha = sin w / 1.3
    constexpr double transientRiseStep = 0.01;
    constexpr double transientRiseGain = 12.0;
    constexpr double maximumTransientBoost = 0.4;

    constexpr double gateFallPerSample = 0.012;
    constexpr double gateSnapDistance = 0.002;
    constexpr double bandGainSmoothingMs = 1.0;
    /** The band gains of a confirmed hit of a learned drum open this fast, so the
        hit's first cycle is not lost to smoothing within the short look-ahead. */
    constexpr double confirmedBandGainSmoothingMs = 0.25;
    constexpr double unityGain = 0.999, silentGain = 0.0011;

    constexpr double rejectPull = 0.03;
    constexpr double closedPull = 0.06;
    constexpr int remoteHitWindowSamples = 440;
    constexpr double remoteBleedTrusted = 0.5;
    /** An opening this far above the drum's quietest learned hit stays open whatever the links say. */
    constexpr double ownHitAboveBleed = 4.0;
    constexpr double ownOnsetAboveConfirm = 1.4;

    constexpr double lowEnergyGuard = 1.0e-10;

    const DetectorReadings silentReadings {};

} // namespace

//==============================================================================
Expander::Balance Expander::Balance::of (const BandValues& e) noexcept
{
    Balance b;
    b.lowEnergy = e[band::hz63] + e[band::hz125];
    b.hfLfRatio = (e[band::hz5k] + e[band::hz7k] + e[band::hz10k]) / (b.lowEnergy + lowEnergyGuard);
    b.slowEnergy = &e;
    return b;
}

double Expander::Balance::centroidHz() const noexcept
{
    const auto& e = *slowEnergy;
    double sum = 0.0, weighted = 0.0;
    for (int k = 0; k < numBands; ++k)
    {
        sum += e[(size_t) k];
        weighted += bandCentresHz[(size_t) k] * e[(size_t) k];
    }
    return sum > denormalFloor ? weighted / sum : 0.0;
}

Expander::BandTriple Expander::valuesOf (const Followers& followers) noexcept
{
    return { followers[low].getValue(), followers[mid].getValue(), followers[high].getValue() };
}

//==============================================================================
void Expander::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (int b = 0; b < 3; ++b)
        smoothers[(size_t) b].setAttack (AttackReleaseFollower::coefficientFor (smootherAttackMs[(size_t) b], sampleRate));

    minimumOpenSamples = samplesForMs (minimumOpenMs, sampleRate);
    retriggerSamples = samplesForMs (retriggerMs, sampleRate);
    otherDrumWindowSamples = samplesForMs (otherDrumWindowMs, sampleRate);
    soundLeadSamples = samplesForMs (soundLeadMs, sampleRate);
    soundStart.prepare (sampleRate);
    lowAttackCoefficient = AttackReleaseFollower::coefficientFor (smootherAttackMs[low], sampleRate);
    confirmedLowAttackCoefficient = AttackReleaseFollower::coefficientFor (confirmedLowAttackMs, sampleRate);
    bleedReleaseCoefficient = AttackReleaseFollower::coefficientFor (bleedReleaseMs, sampleRate);
    quietTailReleaseCoefficient = AttackReleaseFollower::coefficientFor (quietTailReleaseMs, sampleRate);
    bandGainCoefficient = 1.0 - std::exp (-1.0 / (bandGainSmoothingMs * 0.001 * sampleRate));
    confirmedBandGainCoefficient = 1.0 - std::exp (-1.0 / (confirmedBandGainSmoothingMs * 0.001 * sampleRate));
    decay.prepare (sampleRate);
    hitRate.prepare (sampleRate);
    appliedReleaseMs = {}; // worked out again for the new rate

    applyVoicing();
    designBandFilters();
    deriveBlockValues();
    reset();
}

void Expander::reset() noexcept
{
    hitState = HitState::Closed;
    stateCounter = 0;
    for (auto& f : keyFollowers)
        f.reset();
    // The gate starts open and closes by its release law, so a transport start never mutes
    // the first beat before the detectors have heard anything.
    for (auto& s : smoothers)
        s.reset (1.0);

    levelHighPass.reset();
    previousLevelHighPass = 0.0;
    targets = {};
    finalGain = 1.0;
    gateValue = 1.0;
    bandGainsDb = {};
    bandDbCache = {};
    shaper.reset();

    acceptedBalance = {};
    acceptMatch = 1.0;
    rejectedGains = {};
    rejectedKey = 0.0;
    heldAfterRejection = false;
    clearHitInProgress();
    hitAcceptedThisSample = false;
    hitWindowClosedSinceAcceptance = false;
    openingArmed = true;
    openingJudgedByLevel = false;
    samplesKeyUnder = samplesQuietTail = 0;
    inputLevel = levelPeakSinceAcceptance = 0.0;
    samplesSinceOnset = noRecentOnset;
    heldTargets = { 1.0, 1.0, 1.0 };
    soundStart.reset();
    lastKey = 0.0;
    lastOpenFlag = false;

    decay.reset();
    hitRate.reset();
    applyReleases();
}

void Expander::configure (DrumMode newMode, bool newSnareBottom, const Fingerprint* learnedFingerprint) noexcept
{
    const bool bottom = newMode == DrumMode::snare && newSnareBottom;
    if (newMode != mode || bottom != snareBottom)
    {
        mode = newMode;
        snareBottom = bottom;
        voicing = &ExpanderVoicing::forDrum (mode, snareBottom);
        applyVoicing();
        deriveBlockValues();
    }

    learned = learnedFingerprint != nullptr;
    const auto newBand = detectionBandFor (mode, snareBottom, learnedFingerprint);
    if (newBand != band)
    {
        band = newBand;
        designBandFilters();
    }
}

void Expander::applyVoicing() noexcept
{
    const BandTriple keyReleaseMs { voicing->r1BaseMs, voicing->r2BaseMs, voicing->f3ReleaseMs };
    const double attack = AttackReleaseFollower::coefficientFor (keyAttackMs, sampleRate);
    for (int b = 0; b < 3; ++b)
    {
        keyFollowers[(size_t) b].setAttack (attack);
        keyFollowers[(size_t) b].setRelease (AttackReleaseFollower::coefficientFor (keyReleaseMs[(size_t) b], sampleRate));
    }

    checkSamples = samplesForMs (voicing->checkMs, sampleRate);
    rejectSamples = samplesForMs (voicing->rejectMs, sampleRate);
}

void Expander::designBandFilters() noexcept
{
    levelHighPass.setCoefficients (rbj::highPass (sampleRate, band.highHz, levelHighPassQ));
    shaper.prepare (sampleRate, band);
    decay.setBand (band);
}

//==============================================================================
void Expander::beginBlock (double newSustainMs, double newThresholdDb, double newRangeDb, double newConfirmLevel, double newOwnHitLevel) noexcept
{
    confirmLevel = newConfirmLevel;
    ownHitLevel = newOwnHitLevel;
    sustainMs = newSustainMs;
    thresholdDb = newThresholdDb;
    rangeDb = newRangeDb;
    deriveBlockValues();
}

void Expander::deriveBlockValues() noexcept
{
    // Bit for bit what the same inputs gave last time: most blocks change none of them.
    const LawInputs inputs { voicing, mode, sustainMs, thresholdDb, rangeDb };
    if (inputs != lawInputs)
    {
        lawInputs = inputs;
        deriveGainLaws();
    }
    applyReleases();
}

void Expander::deriveGainLaws() noexcept
{
    const auto& table = ModeTable::forMode (mode);
    const double s = std::clamp ((sustainMs - table.sustainMapLowMs) / (table.sustainMapHighMs - table.sustainMapLowMs), 0.0, 1.0);
    sustainScale = 0.7 * s + 0.8;

    const BandTriple ratios { std::lerp (voicing->ratioLowAtSustainMin, voicing->ratioLowAtSustainMax, s),
                              std::lerp (voicing->ratioMidAtSustainMin, voicing->ratioMidAtSustainMax, s),
                              voicing->ratioHigh };

    rangeLin = dbToGain (rangeDb);
    bandDbCache = {};
    thresholdLin = dbToGain (thresholdDb);
    soundStartFloor = soundStartUnderThreshold * thresholdLevel();
    quietTailKey = dbToGain (thresholdDb - quietTailBelowThresholdDb (mode));
    for (size_t b = 0; b < 3; ++b)
    {
        const double floorGain = floorScale[b] * rangeLin;
        laws[b].configure (thresholdDb, ratios[b], floorGain);
        openThresholds[b] = std::max (openThreshold, floorMargin * floorGain);
        exitThresholds[b] = std::max (exitThreshold[b], floorMargin * floorGain);
    }
}

void Expander::applyReleases() noexcept
{
    // The playing-rate factor holds from one evaluation to the next, block starts included.
    const double factor = hitRate.getFactor();
    const bool adaptive = decay.isAdaptive();
    quietTailWaitSamples = samplesForMs (quietTailWaitMs * sustainScale, sampleRate);
    const BandTriple releaseMs {
        voicing->r1BaseMs * sustainScale,
        adaptive ? decay.getRelCentreMs() * sustainScale : voicing->r2BaseMs * (1.0 + 0.65 * (sustainScale - 1.0)),
        adaptive ? decay.getRelHighMs() : voicing->s3ReleaseMs
    };

    for (size_t b = 0; b < 3; ++b)
    {
        const double ms = std::max (minimumReleaseMs, releaseMs[b] * factor * releaseScale);
        if (ms == appliedReleaseMs[b])
            continue;
        appliedReleaseMs[b] = ms;
        smoothers[b].setRelease (AttackReleaseFollower::coefficientFor (ms, sampleRate));
    }
}

void Expander::setReleaseScale (double scale) noexcept
{
    if (scale == releaseScale)
        return;
    releaseScale = scale;
    applyReleases();
}

void Expander::openForGhostNote (double env) noexcept
{
    if (hitState != HitState::Closed)
        return;
    enterState (HitState::Open);
    hitInProgress = true;
    hitPeakEnvelope = env;
}

void Expander::confirmQuietOwnNote (double env) noexcept
{
    openForGhostNote (env);
    if (hitState != HitState::Open)
        return;
    // The law then gives the note its full level; the followers fall from there as after a hit.
    for (auto& f : keyFollowers)
        f.raiseTo (thresholdLin);
}

//==============================================================================
Expander::Output Expander::process (const ExpanderInputs& in) noexcept
{
    const auto& readings = in.readings != nullptr ? *in.readings : silentReadings;
    const auto now = Balance::of (readings.slowEnergy);

    hitAcceptedThisSample = false;
    if (readings.windowClosed)
        hitWindowClosedSinceAcceptance = true;
    if (hitInProgress)
        hitPeakEnvelope = std::max (hitPeakEnvelope, readings.env);
    samplesSinceOnset = readings.onset ? 0 : std::min (samplesSinceOnset + 1, noRecentOnset);

    // Level and key come from the undelayed pair: the gate opens before the sound arrives.
    inputLevel = 0.5 * (std::abs (in.inputLeft) + std::abs (in.inputRight));
    levelPeakSinceAcceptance = std::max (levelPeakSinceAcceptance, inputLevel);
    lastKey = keyFor (inputLevel, in.match, in.contextOffsetDb, now.hfLfRatio);
    // A snare bottom hears the drum's quiet notes under its threshold; the top locked to it hears
    // them well above its bleed and has judged the sound as the snare's own.
    if (in.snareTopGateOpen)
        lastKey *= snareTopOpenKeyLift;
    updateKeyFollowers (lastKey, inputLevel);
    if (confirmLevel <= 0.0) // only the drums judged by their spectrum ask when a sound began
        soundStart.process (inputLevel, soundStartFloor);

    const bool openFlag = computeTargets();
    lastOpenFlag = openFlag;
    stepHitState (openFlag, in, readings, now);
    smoothGains (in.gainCap);
    updateGateValue();
    updateBandGains (in, now);

    decay.process (in.delayedLeft, in.delayedRight);
    if (hitRate.advance())
        applyReleases();

    shaper.setGains (bandGainsDb);
    const auto shaped = shaper.process (in.delayedLeft, in.delayedRight);
    return { shaped.left, shaped.right };
}

double Expander::keyFor (double level, double match, double contextOffsetDb, double hfLfRatio) const noexcept
{
    double key = (0.75 * match + 0.55) * level;

    // The context offset lifts a matching sound near the threshold fully, and one far below it
    // only a little, so loud playing elsewhere in the kit does not open the gate on bleed. A
    // bright sound on a tom is left alone: it is most likely a cymbal.
    const bool brightOnTom = mode == DrumMode::tom && hfLfRatio > 1.0;
    if (match > 0.4 && contextOffsetDb > 0.01 && ! brightOnTom)
    {
        const double dbBelow = thresholdDb - gainToDbFast (std::max (key, GainLaw::minimumLevel));
        const double weight = dbBelow <= 10.0 ? 1.0 : (dbBelow >= 16.0 ? 0.15 : (16.0 - dbBelow) * 0.85 / 6.0 + 0.15);
        key *= dbToGainFast (contextOffsetDb * weight);
    }
    return key;
}

void Expander::updateKeyFollowers (double key, double level) noexcept
{
    for (auto& f : keyFollowers)
        f.process (key);

    // A sharp rise at the top of the band pushes the fast mid and high followers ahead of their
    // attack. It lifts them to a multiple of the key, never multiplies their state, so loud
    // broadband material cannot compound them upwards.
    const double highPassed = levelHighPass.process (level);
    const double rise = highPassed - previousLevelHighPass;
    previousLevelHighPass = highPassed;
    steepRise = rise > transientRiseStep;
    if (steepRise)
    {
        const double boost = std::min (maximumTransientBoost, transientRiseGain * rise);
        keyFollowers[high].raiseTo ((1.0 + boost) * key);
        keyFollowers[mid].raiseTo ((1.0 + 0.5 * boost) * key);
    }

    for (auto& f : keyFollowers)
        f.resetIfNotFinite();
}

bool Expander::computeTargets() noexcept
{
    bool openFlag = false;
    for (size_t b = 0; b < 3; ++b)
    {
        targets[b] = laws[b].gainFor (keyFollowers[b].getValue());
        openFlag = openFlag || targets[b] > openThresholds[b];
    }
    return openFlag;
}

//==============================================================================
void Expander::stepHitState (bool openFlag, const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept
{
    switch (hitState)
    {
        case HitState::Closed:
            stepClosed (openFlag, in, readings, now);
            break;
        case HitState::Checking:
            if (judgesByLevel())
                stepCheckingByLevel (in);
            else
                stepChecking (in, now);
            break;
        case HitState::Open:
            stepOpen (in, readings, now);
            break;
        case HitState::Rejecting:
            stepRejecting();
            break;
    }

    // A hit at the drum's own level that lands on a rejected sound is not rejected with it.
    if (judgesByLevel() && hitState != HitState::Open && hitState != HitState::Checking && inputLevel >= levelToConfirm()
        && ! knownAsBleed (in))
        acceptHit (HitState::Open, in, readings, now);

    otherDrumSounds = hitState == HitState::Closed && inputLevel < levelToConfirm() && otherDrumHitAge (in) < otherDrumWindowSamples
                      && ! soundBeganBeforeOtherDrum (in);

    // An opening that turns out to be bleed falls from where the open gate stood.
    if (hitState == HitState::Open)
        heldTargets = targets;

    // Before the holds below, which would make the laws look as if the sound had gone.
    if (hitState == HitState::Closed || hitState == HitState::Rejecting)
        holdBandsAfterRejection();
    else
        heldAfterRejection = false;

    if (judgesByLevel() || otherDrumSounds)
        holdUnconfirmedBands();
    else if (hitState == HitState::Rejecting)
        holdRejectedBands();
    else if (hitState == HitState::Closed)
        pullClosedBands (openFlag, in);
}

void Expander::stepClosed (bool openFlag, const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept
{
    // A new opening starts in the fastest band; the slow bands may still hold the last tail.
    if (targets[high] <= openThresholds[high])
    {
        openingArmed = true;
        return;
    }
    if (! openFlag || ! openingArmed)
        return;

    // What tells the drum here is its level, which the slow spectral picture cannot show at
    // the moment the gate opens: every opening is checked.
    if (judgesByLevel())
    {
        acceptHit (HitState::Checking, in, readings, now);
        return;
    }

    // The bleed of a kick or tom that a linked instance has just reported may match this drum's
    // spectrum: such an opening is judged by level, as a kick's or tom's always is.
    if (ownHitLevel > 0.0 && otherDrumHitAge (in) < otherDrumWindowSamples && ! soundBeganBeforeOtherDrum (in))
    {
        openingJudgedByLevel = true;
        acceptHit (HitState::Checking, in, readings, now);
        return;
    }

    const double m = in.match;
    const bool flagged = in.bleedConsistent;
    if (m > 0.85)
    {
        acceptHit (flagged ? HitState::Checking : HitState::Open, in, readings, now);
        return;
    }

    const bool worthChecking = m > (flagged ? 0.8 : 0.7)
                               || (m > (flagged ? 0.7 : 0.5) && now.hfLfRatio < voicing->hd0)
                               || (! flagged && (now.hfLfRatio < voicing->hd1 || targets[high] > 0.7 || targets[mid] > 0.7));
    if (worthChecking)
        acceptHit (HitState::Checking, in, readings, now);
}

void Expander::acceptHit (HitState next, const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept
{
    hitRate.countHit();
    acceptMatch = in.match;
    acceptedBalance = { now.lowEnergy, now.centroidHz() };
    hitWindowClosedSinceAcceptance = false;

    // A snare bottom's decay is the wires, not the drum.
    if (! snareBottom)
        decay.startHit (acceptMatch);

    enterState (next);
    hitInProgress = true;
    hitPeakEnvelope = readings.env;
    hitAcceptedThisSample = true;
    openingArmed = false;
    levelPeakSinceAcceptance = inputLevel;
}

void Expander::stepChecking (const ExpanderInputs& in, const Balance& now) noexcept
{
    ++stateCounter;
    const bool confirmed = confirmsAtOnce (in, now);
    if (! confirmed && stateCounter < checkSamples)
        return;

    const bool brightAndUnlike = ! confirmed && in.match < 0.5 && now.hfLfRatio > voicing->hd0;
    // A tom that matched this weakly when it opened is most likely the neighbouring tom.
    const bool weakTom = mode == DrumMode::tom && acceptMatch < 0.7;
    enterState (brightAndUnlike || weakTom ? HitState::Rejecting : HitState::Open);
}

bool Expander::confirmsAtOnce (const ExpanderInputs& in, const Balance& now) const noexcept
{
    const auto& v = *voicing;
    const double m = in.match;
    const double rise = now.lowEnergy - acceptedBalance.lowEnergy;

    const bool lowBandRose = rise > v.lfRiseAbsolute && rise > acceptedBalance.lowEnergy * v.lfRiseRelative;
    // The bleed score belongs to this hit only once its analysis window has closed.
    const bool scoredAsOwn = hitWindowClosedSinceAcceptance && m > 0.8 && in.hitBleedScore < 0.7;
    const bool centroidFell = rise > 0.005 && acceptedBalance.centroidHz - now.centroidHz() > 300.0;
    const bool bottomMicHit = snareBottom && (m > 0.6 || now.hfLfRatio < 15.0);

    return lowBandRose || now.hfLfRatio < v.hd1 || scoredAsOwn || (m > 0.65 && now.hfLfRatio < v.hd0) || centroidFell
           || bottomMicHit;
}

bool Expander::knownAsBleed (const ExpanderInputs& in) const noexcept
{
    // Strong evidence from the links is trusted, but never over a hit clearly at the drum's own
    // level, nor over one that rose steeply in its own band to 3 dB above its confirming level:
    // the drum may be played together with the one whose bleed is expected.
    const double level = levelToConfirm();
    const bool ownOnsetAtOwnLevel = samplesSinceOnset <= checkSamples && levelPeakSinceAcceptance >= ownOnsetAboveConfirm * level;
    return in.remoteBleedEvidence > remoteBleedTrusted && levelPeakSinceAcceptance < level * ownHitAboveBleed
           && inputLevel < level * ownHitAboveBleed && ! ownOnsetAtOwnLevel;
}

void Expander::stepCheckingByLevel (const ExpanderInputs& in) noexcept
{
    ++stateCounter;
    if (knownAsBleed (in))
    {
        enterState (HitState::Rejecting);
        return;
    }

    // The detector's onset crossing tells a hit that rises steeply in the drum's own band
    // before its level has peaked; it still has to reach the threshold, which only a learned
    // kick or tom places from its hits.
    const bool risingOwnHit = confirmLevel > 0.0 && samplesSinceOnset <= checkSamples && levelPeakSinceAcceptance >= thresholdLevel();
    if (levelPeakSinceAcceptance >= levelToConfirm() || risingOwnHit)
        enterState (HitState::Open);
    else if (stateCounter >= checkSamples)
        enterState (HitState::Rejecting);
}

void Expander::stepOpen (const ExpanderInputs& in, const DetectorReadings& readings, const Balance& now) noexcept
{
    // Evidence from the linked instances arrives a block after the sound: an opening that turns
    // out to be their bleed closes then.
    if (judgesByLevel() && knownAsBleed (in))
    {
        enterState (HitState::Rejecting);
        return;
    }

    // A linked instance reports its hit a little after the sound: an opening judged by the
    // spectral rules that turns out to coincide with another drum is judged by level after all.
    if (! judgesByLevel() && coincidesWithOtherDrum (in) && levelPeakSinceAcceptance < ownHitLevel)
    {
        openingJudgedByLevel = true;
        enterState (HitState::Rejecting);
        return;
    }

    // In a fast fill the gate stays open from one hit to the next; each hit is still counted
    // for the playing rate and reported to the linked instances.
    if (newHitWhileOpen())
    {
        acceptHit (HitState::Open, in, readings, now);
        return;
    }

    const bool keyUnder = keyStayedUnderThreshold();
    if (++stateCounter < minimumOpenSamples)
        return;

    // The hit is over once its key has stayed under the threshold; waiting for the smoothers
    // to decay as well kept the state open into the next bleed, where nothing is judged.
    const auto s = getSmoothedGains();
    const bool closedDown = s[mid] < exitThresholds[mid] && s[high] < exitThresholds[high]
                            && (isSnareTop() || s[low] < exitThresholds[low]);
    if (keyUnder || closedDown)
        enterState (HitState::Closed);
}

bool Expander::newHitWhileOpen() const noexcept
{
    return judgesByLevel() && steepRise && stateCounter >= retriggerSamples && inputLevel >= levelToConfirm();
}

bool Expander::coincidesWithOtherDrum (const ExpanderInputs& in) const noexcept
{
    return ownHitLevel > 0.0 && stateCounter < otherDrumWindowSamples && std::abs (otherDrumHitAge (in) - stateCounter) <= checkSamples
           && ! soundBeganBeforeOtherDrum (in);
}

int Expander::getSoundStartAge() const noexcept
{
    // A kick or tom judges every opening by its level, so this is for the snares.
    const int since = soundStart.samplesSinceStart();
    if (confirmLevel > 0.0 || since >= otherDrumWindowSamples)
        return -1;
    return since - soundLeadSamples;
}

bool Expander::soundBeganBeforeOtherDrum (const ExpanderInputs& in) const noexcept
{
    // Bleed arrives after the hit that makes it: a sound that began here first is not its bleed.
    return otherDrumHitAge (in) <= getSoundStartAge();
}

bool Expander::keyStayedUnderThreshold() noexcept
{
    samplesKeyUnder = keyFollowers[high].getValue() < thresholdLin ? samplesKeyUnder + 1 : 0;
    return samplesKeyUnder >= minimumOpenSamples;
}

void Expander::stepRejecting() noexcept
{
    if (++stateCounter < rejectSamples)
        return;

    enterState (HitState::Closed);
    targets[mid] = targets[high] = rangeLin;
}

void Expander::enterState (HitState next) noexcept
{
    if (next == HitState::Rejecting)
    {
        rejectedGains = getSmoothedGains();
        rejectedKey = keyFollowers[high].getValue();
        heldAfterRejection = true;
    }

    hitState = next;
    stateCounter = 0;
    samplesKeyUnder = 0;
    if (next == HitState::Closed)
        openingJudgedByLevel = false;
    if (next == HitState::Closed || next == HitState::Rejecting)
        clearHitInProgress();
}

void Expander::clearHitInProgress() noexcept
{
    hitInProgress = false;
    hitPeakEnvelope = 0.0;
}

void Expander::holdRejectedBands() noexcept
{
    // The rejected sound may still be loud: the mid and high bands follow their own path down
    // instead of the gain law until the reject time has passed.
    const double target = floorMargin * rangeLin;
    for (const size_t b : { mid, high })
    {
        rejectedGains[b] += rejectPull * (target - rejectedGains[b]);
        targets[b] = rejectedGains[b];
    }
}

void Expander::holdBandsAfterRejection() noexcept
{
    // A rejected sound that goes on (a crash's wash after the hit it came with) would open the
    // bands by their laws once the reject time is over: the gentle low band at once, every band
    // when it is loud. They stay down, falling from where the rejection left them, until after
    // the reject time their laws come below them (the sound has gone), a hit is accepted, or a
    // new sound rises well over the rejected one's peak (the drum played into the wash opens by
    // its laws as before). While the reject time runs, the mid and high bands already follow
    // that path.
    const double key = keyFollowers[high].getValue();
    if (hitState == HitState::Rejecting)
        rejectedKey = std::max (rejectedKey, key);
    else if (key > newSoundOverRejected * rejectedKey)
        heldAfterRejection = false;
    if (! heldAfterRejection)
        return;

    bool lawsBelow = true;
    for (size_t b = 0; b < 3; ++b)
    {
        if (hitState == HitState::Rejecting && b != low)
            continue;
        rejectedGains[b] += rejectPull * (laws[b].getFloorGain() - rejectedGains[b]);
        if (targets[b] > rejectedGains[b])
        {
            lawsBelow = false;
            targets[b] = rejectedGains[b];
        }
    }
    if (lawsBelow && hitState == HitState::Closed)
        heldAfterRejection = false;
}

void Expander::holdUnconfirmedBands() noexcept
{
    if (hitState == HitState::Open)
        return;

    // Nothing opens before it is confirmed; what was open follows its own path down.
    for (size_t b = 0; b < 3; ++b)
    {
        heldTargets[b] += rejectPull * (laws[b].getFloorGain() - heldTargets[b]);
        targets[b] = std::min (targets[b], heldTargets[b]);
    }
}

void Expander::pullClosedBands (bool openFlag, const ExpanderInputs& in) noexcept
{
    const double midFloor = laws[mid].getFloorGain();
    const double highFloor = laws[high].getFloorGain();

    if (! remoteTomHitHoldsBands (in))
    {
        targets[mid] += closedPull * (midFloor - targets[mid]);
        targets[high] += closedPull * (highFloor - targets[high]);
    }

    // Bleed that does not match keeps the bands from creeping open.
    const double m = in.match;
    if (! openFlag && m < 0.5 && std::max ({ targets[mid], targets[high], smoothers[mid].getValue() }) > 2.0 * rangeLin)
    {
        const double fraction = std::min (0.12, 0.24 * (0.5 - m));
        targets[mid] += fraction * (midFloor - targets[mid]);
        targets[high] += fraction * (highFloor - targets[high]);
    }
}

int Expander::otherDrumHitAge (const ExpanderInputs& in) const noexcept
{
    // The drum's own group is left out: it holds the other microphones of this drum. For a tom
    // that means every tom, since the group does not tell a second tom from this one's pair.
    switch (mode)
    {
        case DrumMode::kick:
            return std::min (in.snareGroupHitAgeSamples, in.tomGroupHitAgeSamples);
        case DrumMode::snare:
            return std::min (in.kickGroupHitAgeSamples, in.tomGroupHitAgeSamples);
        case DrumMode::tom:
            break;
    }
    return std::min (in.kickGroupHitAgeSamples, in.snareGroupHitAgeSamples);
}

bool Expander::remoteTomHitHoldsBands (const ExpanderInputs& in) const noexcept
{
    const bool tomHitNearby = in.tomGroupHitAgeSamples < remoteHitWindowSamples && mode != DrumMode::snare;
    const bool kickOrSnareBleed = (in.kickGroupHitAgeSamples < remoteHitWindowSamples || in.snareGroupHitAgeSamples < remoteHitWindowSamples)
                                  && mode != DrumMode::kick && in.bleedConsistent;
    return tomHitNearby && ! kickOrSnareBleed;
}

//==============================================================================
void Expander::smoothGains (double gainCap) noexcept
{
    smoothers[low].setAttack (opensConfirmedHit() ? confirmedLowAttackCoefficient : lowAttackCoefficient);
    for (size_t b = 0; b < 3; ++b)
        smoothers[b].process (std::max (targets[b], 0.0));

    // A new sound that is not (yet) confirmed as the drum, or another drum that a linked
    // instance has just reported, is cut faster than the last hit's tail would fall: otherwise
    // bleed after a hit rides on that hit's long release.
    if ((judgesByLevel() && (hitState == HitState::Rejecting || hitState == HitState::Checking)) || otherDrumSounds)
        for (size_t b = 0; b < 3; ++b)
            smoothers[b].lowerTowards (std::max (targets[b], 0.0), bleedReleaseCoefficient);

    // A learned kick's release is long enough to carry the snare's bleed half a second after the
    // kick itself has died away; once nothing of the drum is left, the tail goes.
    if (tailHoldsNothing())
        for (size_t b = 0; b < 3; ++b)
            smoothers[b].lowerTowards (laws[b].getFloorGain(), quietTailReleaseCoefficient);

    const auto s = getSmoothedGains();
    finalGain = std::min (std::max ({ s[low], s[mid], s[high] }), gainCap);
}

bool Expander::tailHoldsNothing() noexcept
{
    const bool quiet = confirmLevel > 0.0 && hitState == HitState::Closed && keyFollowers[high].getValue() < quietTailKey;
    samplesQuietTail = quiet ? std::min (samplesQuietTail + 1, quietTailWaitSamples + 1) : 0;
    return samplesQuietTail > quietTailWaitSamples;
}

void Expander::updateGateValue() noexcept
{
    // Rises at once, falls by a fixed share of the distance per sample.
    if (finalGain <= gateValue && gateValue - finalGain >= gateSnapDistance)
        gateValue += gateFallPerSample * (finalGain - gateValue);
    else
        gateValue = finalGain;
}

double Expander::bandGainDb (size_t b, double gain) noexcept
{
    auto& cached = bandDbCache[b];
    if (gain == cached.gain)
        return cached.db;

    cached.gain = gain;
    if (gain >= unityGain)
        cached.db = 0.0;
    else if (gain <= silentGain)
        cached.db = rangeDb;
    else // Only the band shaper's gains follow from this value, never a decision.
        cached.db = std::min (0.0, std::max (rangeDb, gainToDbFast (gain)));
    return cached.db;
}

void Expander::updateBandGains (const ExpanderInputs& in, const Balance& now) noexcept
{
    const auto s = getSmoothedGains();
    BandTriple target { bandGainDb (low, s[low]), bandGainDb (mid, s[mid]), bandGainDb (high, s[high]) };
    const auto& v = *voicing;
    const double g = finalGain;

    if (hitState != HitState::Closed && now.hfLfRatio > v.hd1)
        target[high] -= 6.0 * std::clamp ((now.hfLfRatio - v.hd1) / (v.hd0 - v.hd1), 0.0, 1.0);

    if (acceptMatch < 0.5 && g > 0.1 && g < 0.7)
        target[high] -= 4.0 * (0.5 - acceptMatch);

    const bool bleedToCut = std::min ({ in.eqLowDb, in.eqMidDb, in.eqHighDb }) < -0.5;
    if (hitState == HitState::Open && g > 0.01 && g < 0.7 && bleedToCut)
    {
        const double q = std::clamp (2.0 * (0.7 - g), 0.0, 1.0);
        target[low] += 0.3 * q * in.eqLowDb;
        target[mid] += q * in.eqMidDb;
        target[high] += q * in.eqHighDb;
    }

    for (size_t b = 0; b < 3; ++b)
    {
        const double clamped = std::min (0.0, std::max (rangeDb, target[b]));
        const bool opening = clamped > bandGainsDb[b] && opensConfirmedHit();
        bandGainsDb[b] += (opening ? confirmedBandGainCoefficient : bandGainCoefficient) * (clamped - bandGainsDb[b]);
    }
}
} // namespace hoopvane
