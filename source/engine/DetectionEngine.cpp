/*
 * Runs one track's drum gate sample by sample. prepare() sets up every stage and returns the
 * look-ahead latency. process() first derives the block's values and exchanges state with peer
 * instances in beginBlock(). It then feeds each undelayed input sample to the detector, learning
 * and discriminator, gates the delayed dry copy through the expander, shapes its tone, DC-blocks
 * and soft-limits it, and crossfades with the dry copy for bypass. endBlock() publishes meters and
 * state to the exports. Periodic work is spread over an eight-block phase cycle, and
 * processDryDelay() only runs the delay line.
 */
#include "DetectionEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hoopvane
{
namespace
{
    // Must stay a power of two: prepare() takes the starting phase by masking with numPhases - 1.
    // Phase 0 publishes, 2 reads kit pressure, 4 refreshes the reference level and 6 publishes kit
    // levels.
    constexpr int numPhases = 8;
    /** Sent instead of a kick-coincidence time while no kick-group remote hit is active. */
    constexpr double noKickCoincidence = -1.0;
} // namespace

DetectionEngine::DetectionEngine()
{
    // The saving side has a record of the unlearned default state from construction on, before any
    // prepare.
    publishForSaving();
}

//==============================================================================
int DetectionEngine::prepare (double newSampleRate, int newMaximumBlockSize, std::int32_t idHash)
{
    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;
    // A restore that arrived before preparation is taken whatever its mode, so preparedMode may
    // come from it before the mode table is chosen.
    applyRestore (RestoreMailbox::anyMode);
    modeTable = &ModeTable::forMode (preparedMode);

    dcBlocker.prepare (sampleRate);
    meters.prepare (sampleRate);
    detector.prepare (sampleRate, preparedMode);
    learning.prepare (sampleRate);
    expander.prepare (sampleRate);
    lfTightener.prepare (sampleRate);
    bodyRing.prepare (sampleRate);
    highPass.prepare (sampleRate);
    lowPass.prepare (sampleRate);
    attackEnhancer.prepare (sampleRate);
    exchange.prepare (sampleRate, idHash);
    ghostNotes.prepare (sampleRate);
    quietNotes.prepare (sampleRate);
    topPartnerGate.prepare (sampleRate);
    bleedProfiles.prepare (sampleRate);
    kitLevels.setIdHash (idHash);
    context.setMode (preparedMode);
    context.prepare (sampleRate);
    duck.prepare (sampleRate);
    exchange.setPeers (&peerLink.getPeerSet());

    // A fingerprint describes the drum at one sample rate; at another its band energies mean
    // something else.
    if (learning.isFingerprintComplete() && rememberedSampleRate > 0.0 && rememberedSampleRate != sampleRate)
        discardLearning();
    // Stored after the check. A restore sets it to 0, which skips the check once and keeps the
    // restored fingerprint.
    rememberedSampleRate = sampleRate;

    // Runs after a possible discard, so an unlearned engine hands the expander no fingerprint.
    configureExpander();
    lookAhead.prepare (sampleRate, maximumBlockSize);
    // reset() restarts the sample clock and all stage state. applyRequests() then carries out any
    // pending learning reset and bleed-profile request.
    reset();
    applyRequests();

    // The low three bits of the id hash give 0…7, e.g. 13 & 7 = 5. beginBlock() advances the phase
    // before using it, so that instance's first block runs phase 6.
    blockPhase = (int) ((std::uint32_t) idHash & (numPhases - 1));
    return lookAhead.getLatency();
}

// The bypass fade, block phase, drum mode, remembered rate, snare partner and learned-state
// tracking are left as they are.
void DetectionEngine::reset() noexcept
{
    lookAhead.clear();
    detector.reset();
    learning.reset();
    discriminator.reset();
    expander.reset();
    lfTightener.reset();
    bodyRing.reset();
    highPass.reset();
    lowPass.reset();
    attackEnhancer.reset();
    dcBlocker.reset();
    meters.reset();
    exchange.reset();
    ghostTrigger.reset();
    topPartnerGate.reset();
    ghostNotes.reset();
    quietNotes.reset();
    bleedProfiles.reset();
    bleedEvidence = {};
    // -1 means no own hit yet; bleedInputs() turns it into an age of int32 max.
    ownHitStartClock = -1;
    ownHitStartLevel = 0.0;
    context.reset();
    duck.reset();
    bottomPartnerSeen = false;
    gateValue = 1.0;
    finalGateGain = 1.0;
    sampleClock = 0;
}

void DetectionEngine::discardLearning() noexcept
{
    learning.discardLearning();
}

//==============================================================================
void DetectionEngine::beginBlock (std::int64_t playheadSamples, int numSamples) noexcept
{
    // The current MODE is passed as the required mode. prepare() and processDryDelay() pass
    // anyMode instead.
    applyRestore (toIndex (drumModeFromIndex (parameters.mode)));
    block = BlockValues::derive (parameters, playheadSamples);
    blockLength = numSamples;
    // A separate copy, because applyModeChange() can replace it for this block only.
    blockSustainMs = block.sustainMs;
    // True only when not bypassed and the fade gain is already 1. The whole block then skips the
    // crossfade and leaves the fade untouched.
    processedOnly = bypassFade.staysProcessed (parameters.bypass);
    // Read again every block. A link request from learning sets it for the rest of this block
    // only.
    linkActive = parameters.link;

    const bool learned = learning.isLearned();
    const bool learnedChanged = learned != lastLearned;
    lastLearned = learned;
    // Latched until refreshDiscriminationWeights() actually computes weights.
    weightsWanted = weightsWanted || learnedChanged;

    blockPhase = blockPhase < numPhases - 1 ? blockPhase + 1 : 0;
    // A change of learned state does the phase-zero work in this block instead of waiting up to
    // seven blocks.
    phaseZeroWork = blockPhase == 0 || learnedChanged;

    const auto mode = drumModeFromIndex (parameters.mode);
    if (mode != preparedMode)
        applyModeChange (mode);

    // The threshold is placed from SENS, the learned statistics and the drum mode. The expander
    // gets the placed levels, not the raw threshold.
    const auto placement = placeThreshold (block.thresholdDb, block.sens, learning.getStatistics(), preparedMode);
    expander.beginBlock (blockSustainMs, placement.thresholdDb, block.rangeDb, placement.confirmLevel, placement.ownHitLevel);
    highPass.configure (parameters.hpfSlope, block.hpfFreq);
    lowPass.configure (parameters.lpfSlope, block.lpfFreq);
    // Order matters: peer exchange first, then the learning state machine, which may complete a
    // learn, then configureExpander(), so the expander sees any new fingerprint this block.
    exchangeWithPeers();
    runLearningStateMachine();
    configureExpander();
    // Only a learned snare bottom follows the snare top locked to it.
    followsSnareTop = preparedMode == DrumMode::snare && learning.isLearned() && learning.isSnareBottom();
    if (phaseZeroWork)
    {
        publishFingerprint();
        publishForSaving();
    }
    // Tone and context stages start after learning has settled, so the tightener gets this block's
    // average hit length.
    beginToneBlock();
    beginContextBlock();
    // The side-chain level board joins here.
}

void DetectionEngine::beginToneBlock() noexcept
{
    // 0 stands for no learned hit length.
    const double averageHitLengthMs = learning.hasHitLength() ? learning.getAverageHitLengthMs() : 0.0;
    lfTightener.beginBlock (block.lfTightDb, preparedMode, averageHitLengthMs);
    bodyRing.beginBlock (block.boostFreq, block.cutFreq, block.resGain, block.resDual, block.listen);
    attackEnhancer.beginBlock (block.attack);
}

void DetectionEngine::applyModeChange (DrumMode newMode) noexcept
{
    preparedMode = newMode;
    discardLearning(); // a fingerprint belongs to one drum
    modeTable = &ModeTable::forMode (newMode);
    detector.setMode (newMode);
    context.setMode (newMode);
    // The release of the block in which the mode changes follows the new drum, not the knob.
    blockSustainMs = modeTable->defaultSustainMs;
    // The peer link receives the new mode. exchangeWithPeers() calls retryModeUpdate() every
    // block.
    peerLink.requestModeUpdate (newMode, parameters.snarePos);
}

void DetectionEngine::applyRequests() noexcept
{
    learning.applyRequestedReset();
    bleedProfiles.applyRequests (&peerLink.getPeerSet());
}

void DetectionEngine::applyRestore (int requiredMode) noexcept
{
    // Returns at once when the mailbox holds nothing it hands over for requiredMode.
    if (! restoreMailbox.take (restoreScratch, requiredMode))
        return;

    // The restore carries its own drum mode, so it is no mode change that would discard it.
    const auto& r = restoreScratch;
    if (r.mode != preparedMode)
    {
        preparedMode = r.mode;
        modeTable = &ModeTable::forMode (r.mode);
        detector.setMode (r.mode);
        context.setMode (r.mode);
        // lookAhead is not yet prepared during the first prepare(), so no mode update is requested
        // before preparation.
        if (lookAhead.isPrepared())
            peerLink.requestModeUpdate (r.mode, parameters.snarePos);
    }

    learning.restoreFingerprint (r.fingerprint, r.snareBottom, r.mode);
    learning.restoreStatistics (r.statistics);
    if (r.mode == DrumMode::snare)
        exports.isSnareBottomShared.store (r.snareBottom ? 1 : 0, std::memory_order_relaxed);

    // The rate the fingerprint was learned at is not saved: the next preparation keeps it.
    rememberedSampleRate = 0.0;
    // The discrimination weights are rebuilt at the next registry refresh.
    weightsWanted = true;
    publishForSaving(); // a save right after the restore writes the restored data
}

void DetectionEngine::publishForSaving() noexcept
{
    // The reusable publishScratch is filled from learning, bleed profiles and the peer link, then
    // handed to the publisher.
    collectPublishedData (publishScratch, learning, preparedMode, bleedProfiles, peerLink, profileSourceNames);
    publisher.publish (publishScratch);
}

//==============================================================================
void DetectionEngine::exchangeWithPeers() noexcept
{
    // Requests and retries come before the exchange block starts, so this block's exchange sees
    // them.
    peerLink.retryModeUpdate();
    applyRequests();
    exchange.beginBlock (exchangeBlock (blockLength));

    // A registry refresh happens only on phase-zero work, and only when linked or learned.
    if (phaseZeroWork && (linkActive || learning.isLearned()))
        refreshFromRegistry();
    guardTomLearning();
}

void DetectionEngine::guardTomLearning() noexcept
{
    if (preparedMode != DrumMode::tom)
        return;

    // A hit that sounds like the linked kick (or snare) is that drum's bleed only when the drum
    // has just played: two low drums may share a band shape, and a tom learning next to a kick
    // microphone must still learn its own hits.
    const auto nearby = [this] (DrumMode drum)
    {
        // An age read at block start (index 0) other than noHit means that drum's group has a
        // recent hit.
        const bool played = exchange.groupHitAge (toIndex (drum), 0) != RemoteHitSlots::noHit;
        return played ? peerLink.peerFingerprint (drum) : nullptr;
    };
    learning.setLinkedPeerFingerprints (nearby (DrumMode::kick), nearby (DrumMode::snare));
}

ExchangeBlock DetectionEngine::exchangeBlock (int numSamples) const noexcept
{
    ExchangeBlock b;
    b.linkOn = linkActive;
    b.learned = learning.isLearned();
    b.mode = preparedMode;
    b.snareJudgedBottom = learning.isSnareBottom();
    // SNARE POS value 1 means bottom; bottomness is also taken from that value in
    // runLearningStateMachine() and configureExpander().
    b.snareSetBottom = parameters.snarePos == 1;
    b.learnedOnsetLevel = learning.getStatistics().onsetLevel;
    b.playheadSamples = block.playheadSamples;
    b.numSamples = numSamples;
    return b;
}

void DetectionEngine::refreshFromRegistry() noexcept
{
    // The refresh uses this instance's id hash.
    const auto refresh = peerLink.refresh (exchange.getIdHash());
    if (! refresh.refreshed)
        return; // a busy lock keeps the previous view

    // Bleed profiles are rebuilt only when the registry or the link changed. The list is
    // republished on every successful refresh.
    if (refresh.registryChanged || refresh.linkChanged)
        bleedProfiles.onRegistryChange (peerLink.getView());
    bleedProfiles.publishList();
    followSnarePartner();
    refreshDiscriminationWeights (refresh.registryChanged);
}

void DetectionEngine::followSnarePartner() noexcept
{
    if (preparedMode != DrumMode::snare || ! learning.isLearned())
        return;

    const auto* partner = peerLink.lockedSnarePartner();
    // 0 stands for no locked partner. Losing a partner only stores 0 and leaves the bottom
    // judgement as it was.
    const auto partnerHash = partner != nullptr ? partner->idHash : 0;
    if (partnerHash == snarePartnerHash)
        return;

    // Stored before the null check, so each partner change is judged once, not on every refresh.
    snarePartnerHash = partnerHash;
    if (partner == nullptr)
        return;

    // Two microphones set to different positions have been told apart already. Otherwise the
    // bottom one hears the wires: of two microphones on one snare it is the brighter.
    const bool positionsDiffer = partner->snarePosition != parameters.snarePos;
    // With equal positions, an own centroid of 3200 Hz against a partner's 2500 Hz makes this
    // instance the bottom.
    const bool bottom = positionsDiffer ? parameters.snarePos == 1
                                        : learning.getFingerprint().centroidHz > partner->publishedFingerprint.centroidHz;
    learning.setSnareBottom (bottom);
    exports.isSnareBottomShared.store (bottom ? 1 : 0, std::memory_order_relaxed);
}

void DetectionEngine::refreshDiscriminationWeights (bool registryChanged) noexcept
{
    const auto& own = learning.getFingerprint();
    // Nothing is computed unless learned with a valid fingerprint and either the registry changed
    // or weights are wanted.
    if (! learning.isLearned() || ! own.valid || ! (registryChanged || weightsWanted))
        return;

    // Zero-filled room for up to maxPeers fingerprints; count tells how many were filled.
    const Fingerprint* others[PeerView::maxPeers] {};
    const int count = peerLink.otherDrumFingerprints (others);
    discriminator.computeWeights (own, others, count);
    weightsWanted = false;
}

void DetectionEngine::publishFingerprint() noexcept
{
    // An unlearned instance publishes an invalid record, so peers drop its old fingerprint at once.
    static const Fingerprint none {};
    const bool learned = learning.isLearned();
    peerLink.publish (learned ? learning.getFingerprint() : none, preparedMode, linkActive, parameters.snarePos);
}

void DetectionEngine::runLearningStateMachine() noexcept
{
    // Set before beginBlock(), so learning judges with this block's SNARE POS.
    learning.setPositionBottom (parameters.snarePos == 1);
    const auto events = learning.beginBlock (parameters.learn, linkActive, preparedMode);

    // The event flags are stored with release order; bottomness and level values are relaxed.
    if (events.learnCompleted)
        exports.learnCompletedEvent.store (1, std::memory_order_release);

    if (events.linkRequest)
    {
        exports.linkRequestEvent.store (1, std::memory_order_release);
        // Lets the rest of this block behave as linked before the host reflects the request in the
        // LINK parameter.
        linkActive = true;
    }

    // Shared bottomness is updated when a snare learning ends; other modes leave it alone.
    if (events.learningEnded && preparedMode == DrumMode::snare)
        exports.isSnareBottomShared.store (learning.isSnareBottom() ? 1 : 0, std::memory_order_relaxed);
}

void DetectionEngine::configureExpander() noexcept
{
    const bool learned = learning.isLearned();
    expander.configure (preparedMode, parameters.snarePos == 1, learned ? &learning.getFingerprint() : nullptr);
}

//==============================================================================
void DetectionEngine::process (float* const* mainChannels,
                               int numMainChannels,
                               const float* const* sideChainChannels,
                               int numSideChainInputs,
                               int numSamples,
                               std::int64_t playheadSamples) noexcept
{
    // When unprepared or given an empty buffer, the audio is left untouched, without latency
    // compensation.
    if (mainChannels == nullptr || numMainChannels <= 0 || numSamples <= 0 || ! lookAhead.isPrepared())
        return;

    sideChain = sideChainChannels;
    // Zero side-chain channels when the pointer is null, so followContext() never reads it.
    numSideChainChannels = sideChainChannels != nullptr ? numSideChainInputs : 0;

    beginBlock (playheadSamples, numSamples);

    // Only the first two channels are read and written; further channels pass through untouched.
    const bool stereo = numMainChannels >= 2;
    for (int i = 0; i < numSamples; ++i)
    {
        // Several helpers read sampleIndex as the position within the block, for exchange ages and
        // side-chain reads.
        sampleIndex = i;
        float left = 0.0f, right = 0.0f;
        processSample (readInput (mainChannels, numMainChannels, i), stereo, left, right);
        writeOutput (mainChannels, numMainChannels, i, left, right);
    }

    endBlock();
}

void DetectionEngine::processSample (Frame input, bool stereo, float& outLeft, float& outRight) noexcept
{
    // The delay line returns the delayed dry pair; the expander gates and tone stages shape this
    // pair.
    const auto dry = lookAhead.pushAndRead ((float) input.left, (float) input.right);

    // Every detector listens to the undelayed input, so the gate can open ahead of the sound.
    const bool remoteHitRecent = exchange.isRemoteHitRecent();
    const DetectorControl control { learning.isLearning() || learning.isLearned(), learning.isCapturing(), remoteHitRecent };
    const auto& readings = detector.analyse (input.left, input.right, control, sampleClock);
    learning.processSample (readings, preparedMode, sampleClock, remoteHitRecent);
    const double match = matchAndScore (readings);
    // The exchange receives this sample's envelope, the previous one, the match and whether a hit
    // is in progress.
    exchange.claimAtPeak (sampleIndex, sampleClock, readings.env, readings.envPrev, match, expander.isHitInProgress());

    followContext (input);

    Frame out = expand (input, dry, match, readings);
    // Runs after expand(), so the published gate value is the one applyDrumRules() set for this
    // sample.
    publishGate (readings);
    if (! stereo)
        out.right = out.left;

    out = shapeTone (out, stereo, dry, match, readings.env);

    // The DC blocker runs before the soft limiter. guardOutput() then replaces any non-finite
    // result.
    out.left = softLimit (dcBlocker.processLeft (out.left));
    out.right = stereo ? softLimit (dcBlocker.processRight (out.right)) : out.left;
    out = guardOutput (out);

    if (processedOnly)
    {
        outLeft = (float) out.left;
        outRight = (float) out.right;
    }
    else
    {
        // The fade goes to the delayed dry signal, not to silence: a bypassed track stays aligned.
        const double g = bypassFade.advance (parameters.bypass);
        outLeft = (float) (g * out.left + (1.0 - g) * dry.left);
        outRight = (float) (g * out.right + (1.0 - g) * dry.right);
    }

    // Advanced after every stage, so all stages of one sample share one clock value.
    ++sampleClock;
    // The meters receive the mid of the undelayed input and the expander's final gain.
    meters.addSample (0.5 * (input.left + input.right), finalGateGain);
}

double DetectionEngine::matchAndScore (const DetectorReadings& readings) noexcept
{
    discriminator.updateRawMatch (readings.slowEnergy,
                                  readings.env,
                                  learning.getFingerprint(),
                                  learning.isFingerprintComplete(),
                                  preparedMode);

    // Hits are scored only when the detector closes a feature window, with the kick-coincidence
    // time in ms or -1.
    if (readings.windowClosed)
        discriminator.scoreHit (readings.features, learning.getStatistics(), kickCoincidenceMs());

    const auto& remoteHits = exchange.getRemoteHits();
    // While the profiles report idle for the current remote hits, only the envelope is processed.
    bleedEvidence = bleedProfiles.isIdle (remoteHits) ? bleedProfiles.processIdle (readings.env)
                                                      : bleedProfiles.process (bleedInputs (readings), remoteHits, peerLink.getPeerSet());
    return discriminator.effectiveMatch (bleedEvidence.probability, bleedEvidence.suspicion, learning.isLearned(), preparedMode);
}

BleedSampleInputs DetectionEngine::bleedInputs (const DetectorReadings& readings) const noexcept
{
    const auto state = expander.getHitState();
    BleedSampleInputs in;
    in.index = sampleIndex;
    in.env = readings.env;
    in.fastEnergy = &readings.fastEnergy;
    in.rawMatch = discriminator.getRawMatch();
    in.hitConfidence = discriminator.getHitConfidence();
    in.learned = learning.isLearned();
    in.mode = preparedMode;
    in.snareBottom = learning.isSnareBottom();
    in.expanderClosedOrRejecting = state == HitState::Closed || state == HitState::Rejecting;
    in.linkOn = linkActive;
    // With no own hit yet, the age is int32 max, far past any window.
    in.samplesSinceOwnHitStart = ownHitStartClock < 0 ? std::numeric_limits<std::int32_t>::max() : sampleClock - ownHitStartClock;
    in.levelAtOwnHitStart = ownHitStartLevel;
    in.weights = discriminator.hasWeights() ? &discriminator.getWeights() : nullptr;
    in.soundStartAge = expander.getSoundStartAge();
    return in;
}

void DetectionEngine::rememberOwnHitStart (double env) noexcept
{
    // Reads the expander's verdict for this sample, so it must follow expander.process().
    if (! expander.wasHitAcceptedThisSample())
        return;
    ownHitStartClock = sampleClock;
    ownHitStartLevel = env;
}

double DetectionEngine::kickCoincidenceMs() const noexcept
{
    const int age = exchange.groupHitAge (toIndex (DrumMode::kick), sampleIndex);
    // Converts a sample age to ms: 480 samples at 48 kHz give 10 ms.
    return age == RemoteHitSlots::noHit ? noKickCoincidence : age * 1000.0 / sampleRate;
}

DetectionEngine::Frame DetectionEngine::expand (Frame input, LookAheadDelay::Pair dry, double match, const DetectorReadings& readings) noexcept
{
    ExpanderInputs in;
    in.delayedLeft = dry.left;
    in.delayedRight = dry.right;
    in.inputLeft = input.left;
    in.inputRight = input.right;
    in.match = match;
    in.readings = &readings;
    in.hitBleedScore = discriminator.getHitBleedScore();
    in.contextOffsetDb = context.getContextOffsetDb();
    in.bleedConsistent = bleedEvidence.consistent;
    in.remoteBleedEvidence = std::max (bleedEvidence.probability, bleedEvidence.suspicion);
    in.eqLowDb = bleedEvidence.eqLowDb;
    in.eqMidDb = bleedEvidence.eqMidDb;
    in.eqHighDb = bleedEvidence.eqHighDb;
    // Ghost-note control runs before the expander. It may open the expander or change its release
    // scale, and it supplies the gain cap.
    in.gainCap = controlGhostNotes (readings).gainCap;
    if (followsSnareTop)
    {
        in.snareTopGateOpen = topPartnerGate.isOpen (peerLink.getPeerSet(), InstanceSlotTable::get(), sharedClockNow());
        publishHighBand (readings);
    }
    // Group hit ages are read at this sample's index within the block.
    in.kickGroupHitAgeSamples = exchange.groupHitAge (toIndex (DrumMode::kick), sampleIndex);
    in.snareGroupHitAgeSamples = exchange.groupHitAge (toIndex (DrumMode::snare), sampleIndex);
    in.tomGroupHitAgeSamples = exchange.groupHitAge (toIndex (DrumMode::tom), sampleIndex);

    auto out = expander.process (in);
    rememberOwnHitStart (readings.env);
    // Bleed ducking scales the gated signal after the expander.
    out.left *= bleedEvidence.duckGain;
    out.right *= bleedEvidence.duckGain;
    // Ghost notes get the expander's second smoothed gain, the duck level and the dry pair to work
    // with.
    ghostNotes.apply (out.left, out.right, expander.getSmoothedGains()[1], duck.get(), dry.left, dry.right);
    // Sets gateValue, which publishGate() and the tone stages read for this sample.
    applyDrumRules (match, readings.env);
    finalGateGain = expander.getFinalGain();
    return { out.left, out.right };
}

GhostNotes::Control DetectionEngine::controlGhostNotes (const DetectorReadings& readings) noexcept
{
    const double env = readings.env;
    const auto& peers = peerLink.getPeerSet();
    const bool mayTrigger = preparedMode == DrumMode::snare && peers.numLockedPartners > 0;
    // Only a snare with a locked partner starts ghosts: elsewhere an idle stage needs no inputs.
    if (! mayTrigger && ghostNotes.isIdle())
    {
        // An idle stage that may not trigger puts the release scale back to 1.
        expander.setReleaseScale (1.0);
        return {};
    }

    GhostNotes::Inputs g;
    if (mayTrigger)
    {
        const auto partner = ghostTrigger.read (peers, InstanceSlotTable::get());
        // Latched for the block; endBlock() exports it and clears it.
        bottomPartnerSeen = bottomPartnerSeen || partner.bottomPartner;
        g.bottomPartner = partner.bottomPartner;
        g.trigger = partner.trigger;
        // Only a learned snare top, set to position 0 and not judged bottom, may play ghost notes.
        g.allowed = learning.isLearned() && ! learning.isSnareBottom() && parameters.snarePos == 0;
        confirmQuietNotes (partner.bottomSlot, g.allowed && parameters.ghostMode, readings);
    }
    g.ghostModeOn = parameters.ghostMode;
    g.expanderClosed = expander.getHitState() == HitState::Closed;
    g.openFlag = expander.getOpenFlag();
    g.key = expander.getKey();
    g.thresholdLin = expander.getThresholdLin();
    g.match = discriminator.getEffectiveMatch();

    const auto control = ghostNotes.control (g);
    if (control.openNow)
        expander.openForGhostNote (env);
    expander.setReleaseScale (control.releaseScale);
    return control;
}

void DetectionEngine::confirmQuietNotes (int bottomSlot, bool allowed, const DetectorReadings& readings) noexcept
{
    QuietNoteConfirmation::Inputs q;
    // Without permission the bottom slot becomes noSlot.
    q.bottomSlot = allowed ? bottomSlot : InstanceSlotTable::noSlot;
    q.clock = sharedClockNow();
    q.ownHighBand = QuietNoteConfirmation::highBandEnergy (readings.fastEnergy);
    q.key = expander.getKey();
    q.thresholdLin = expander.getThresholdLin();
    const int otherDrumAge = std::min (exchange.groupHitAge (toIndex (DrumMode::kick), sampleIndex),
                                       exchange.groupHitAge (toIndex (DrumMode::tom), sampleIndex));
    if (otherDrumAge != RemoteHitSlots::noHit)
        q.otherDrumHitClock = q.clock - otherDrumAge;

    if (quietNotes.process (q, HighBandHistory::get()))
        expander.confirmQuietOwnNote (readings.env);
}

void DetectionEngine::publishHighBand (const DetectorReadings& readings) noexcept
{
    // The high-band energy is written into this instance's slot with the shared clock time.
    HighBandHistory::get().write (exchange.getSlot(), sharedClockNow(), QuietNoteConfirmation::highBandEnergy (readings.fastEnergy));
}

void DetectionEngine::applyDrumRules (double match, double env) noexcept
{
    DrumRuleInputs in;
    in.mode = preparedMode;
    in.learned = learning.isLearned();
    in.isSnareBottom = learning.isSnareBottom();
    in.match = match;
    in.env = env;
    in.learnedOnsetLevel = learning.getStatistics().onsetLevel;
    in.hitInProgress = expander.isHitInProgress();
    in.ghostNoteRunning = ghostNotes.isRunning();
    in.snareGateOpenElsewhere = exchange.isSnareGateOpenElsewhere();
    in.tomGateOpenElsewhere = exchange.isTomGateOpenElsewhere();

    // The gate value is clamped to 0…1 before the drum rules see it.
    const auto result = hoopvane::applyDrumRules (std::clamp (expander.getGateValue(), 0.0, 1.0), in);
    if (result.clearHitInProgress)
        expander.clearHitInProgress();
    gateValue = result.gateValue;
}

//==============================================================================
void DetectionEngine::beginContextBlock() noexcept
{
    // Kit pressure and the reference level are refreshed in different phases. referenceDb keeps
    // its value between refreshes.
    if (blockPhase == 2)
        kitLevels.readPressure();
    if (blockPhase == 4)
        referenceDb = kitLevels.refreshReference (learning.isLearning(), preparedMode, exports.inputLevel.load (std::memory_order_relaxed));

    context.beginBlock (parameters.context, kitLevels.getPressure(), referenceDb);
    // The duck follows the loudest kick or tom level, once per block, over this block's length.
    duck.update (exchange.loudestKickOrTomLevel(), blockLength);
}

void DetectionEngine::followContext (Frame input) noexcept
{
    const auto state = expander.getHitState();
    // A hit counts as in progress only while the expander is checking or open.
    const bool hitInProgress = state == HitState::Checking || state == HitState::Open;
    context.process (0.5 * (input.left + input.right), hitInProgress);

    // "SC_SRC" "Context": an external bus tells how loud the kit plays. The other sources are
    // accepted for the saved state but change nothing.
    if (parameters.scSource == 1 && numSideChainChannels > 0)
    {
        const double left = finiteOrZero (sideChain[0][sampleIndex]);
        const double right = numSideChainChannels >= 2 ? finiteOrZero (sideChain[1][sampleIndex]) : left;
        context.processSideChain (0.5 * (left + right));
    }
}

void DetectionEngine::endContextBlock() noexcept
{
    // Kit levels are published once per cycle, in phase 6. The context meters are stored every
    // block.
    if (blockPhase == 6)
        kitLevels.publish (preparedMode, parameters.snarePos == 1, context.getSlowLowLevel(), context.getSlowHighLevel());
    exports.contextReductionDb.store ((float) context.getReductionDb(), std::memory_order_relaxed);
    exports.contextMeterDb.store ((float) context.getMeterDb(), std::memory_order_relaxed);
}

void DetectionEngine::publishGate (const DetectorReadings& readings) noexcept
{
    ExchangeGateSample s;
    s.index = sampleIndex;
    s.sampleClock = sampleClock;
    s.env = readings.env;
    s.gateValue = gateValue;
    // hitStarted is true only on the sample the expander accepted the hit.
    s.hitStarted = expander.wasHitAcceptedThisSample();
    s.acceptMatch = expander.getAcceptMatch();
    s.hitInProgress = expander.isHitInProgress();
    // A hit is confirmed once it is in progress and the expander is open.
    s.hitConfirmed = s.hitInProgress && expander.getHitState() == HitState::Open;
    s.match = discriminator.getEffectiveMatch();
    s.slowEnergy = &readings.slowEnergy;
    exchange.publishGate (s);
}

DetectionEngine::Frame DetectionEngine::shapeTone (Frame frame, bool stereo, LookAheadDelay::Pair dry, double match, double env) noexcept
{
    const auto& upperEdge = expander.getDecayMeasurement();
    // The attack enhancer gets the mean absolute level of the delayed dry pair.
    const double level = 0.5 * (std::abs ((double) dry.left) + std::abs ((double) dry.right));

    if (! stereo)
    {
        // A mono track's right channel would be a copy of the left: it is not filtered twice.
        lfTightener.processMono (frame.left, env, match);
        bodyRing.processMono (frame.left, gateValue);
        // The guard sits after the tightener and body/ring stages, so a non-finite value never
        // enters the filters' state.
        frame = guardBeforeOutputFilters ({ frame.left, frame.left });
        frame.left = lowPass.processLeft (highPass.processLeft (frame.left));
        attackEnhancer.processMono (frame.left, level, gateValue, upperEdge.getUpperEdgeLeft());
        return { frame.left, frame.left };
    }

    lfTightener.process (frame.left, frame.right, env, match);
    bodyRing.process (frame.left, frame.right, gateValue);

    frame = guardBeforeOutputFilters (frame);
    // High-pass runs before low-pass on each channel.
    frame = { lowPass.processLeft (highPass.processLeft (frame.left)),
              lowPass.processRight (highPass.processRight (frame.right)) };

    attackEnhancer.process (frame.left, frame.right, level, gateValue, upperEdge.getUpperEdgeLeft(), upperEdge.getUpperEdgeRight());
    return frame;
}

DetectionEngine::Frame DetectionEngine::guardBeforeOutputFilters (Frame frame) noexcept
{
    if (std::isfinite (frame.left) && std::isfinite (frame.right))
        return frame;

    // Clear the states that produced the bad value, so it cannot recirculate and silence the
    // channel for good: the gate and the tone stages start again from rest.
    restartGateAndTone();
    return { finiteOrZero (frame.left), finiteOrZero (frame.right) };
}

void DetectionEngine::restartGateAndTone() noexcept
{
    // Clearing the expander also clears any hit in progress. gateValue and finalGateGain return to
    // fully open.
    expander.reset();
    lfTightener.reset();
    bodyRing.reset();
    gateValue = 1.0;
    finalGateGain = 1.0;
}

DetectionEngine::Frame DetectionEngine::guardOutput (Frame frame) noexcept
{
    if (std::isfinite (frame.left) && std::isfinite (frame.right))
        return frame;

    // The last line of defence: whichever stage, present or future, produced the bad value starts
    // again from rest, so one bad sample never silences the channel for good.
    restartGateAndTone();
    // Besides the gate and tone stages, the output filters, attack enhancer and DC blocker also
    // restart here.
    highPass.reset();
    lowPass.reset();
    attackEnhancer.reset();
    dcBlocker.reset();
    return { finiteOrZero (frame.left), finiteOrZero (frame.right) };
}

void DetectionEngine::endBlock() noexcept
{
    // A learning that ended inside this block is saved from now on, not from the next phase 0.
    if (learning.isLearned() != lastLearned)
        publishForSaving();
    endContextBlock();
    // The profiles tell remote hits apart by their age: they age in step with the slots.
    bleedProfiles.endBlock (blockLength);
    exchange.endBlock();
    // Reports whether a bottom partner was seen in any sample of this block, then clears the flag
    // for the next one.
    exports.snarePartnerAvailable.store (bottomPartnerSeen ? 1 : 0, std::memory_order_relaxed);
    bottomPartnerSeen = false;
    meters.publish (exports);
    exports.matchScore.store ((float) discriminator.getRawMatch(), std::memory_order_relaxed);
    // Takes the enhancer's mean transient; the name suggests it also restarts the average.
    exports.transientAmount.store ((float) attackEnhancer.takeMeanTransient(), std::memory_order_relaxed);
    exports.lfTightGainDb.store ((float) lfTightener.getGainDb(), std::memory_order_relaxed);
    exports.lfTightMeter.store ((float) lfTightener.getMeter(), std::memory_order_relaxed);
    exports.learning.store (learning.isLearning(), std::memory_order_relaxed);
    exports.learned.store (learning.isLearned(), std::memory_order_relaxed);
    exports.fingerprintComplete.store (learning.isFingerprintComplete(), std::memory_order_relaxed);
    exports.learnHitCount.store (learning.getLearnHitCount(), std::memory_order_relaxed);
    // The low centroid reads 0 while not learned.
    exports.learnedLowCentroidHz.store (learning.isLearned() ? (float) learning.getFingerprint().lowCentroidHz : 0.0f,
                                        std::memory_order_relaxed);
}

//==============================================================================
void DetectionEngine::processDryDelay (float* const* mainChannels, int numMainChannels, int numSamples) noexcept
{
    if (mainChannels == nullptr || numMainChannels <= 0 || numSamples <= 0 || ! lookAhead.isPrepared())
        return;

    // Peers are told this instance is silent. Restores and requests are still taken, but the
    // sample clock and all detection stay still.
    exchange.publishSilence();
    applyRestore (RestoreMailbox::anyMode);
    applyRequests();
    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = readInput (mainChannels, numMainChannels, i);
        // The delay line keeps running, so the output keeps the latency prepare() reported.
        const auto dry = lookAhead.pushAndRead ((float) input.left, (float) input.right);
        writeOutput (mainChannels, numMainChannels, i, dry.left, dry.right);
    }
}

DetectionEngine::Frame DetectionEngine::readInput (float* const* channels, int numChannels, int index) noexcept
{
    // Non-finite input samples become 0. A mono input supplies its left channel for both sides.
    const double left = finiteOrZero (channels[0][index]);
    const double right = numChannels >= 2 ? finiteOrZero (channels[1][index]) : left;
    return { left, right };
}

void DetectionEngine::writeOutput (float* const* channels, int numChannels, int index, float left, float right) noexcept
{
    channels[0][index] = left;
    // Only the first two channels are written.
    if (numChannels >= 2)
        channels[1][index] = right;
}
} // namespace hoopvane
