/*
 * Carries one instance's side of the exchange between linked instances. Per block it claims a slot
 * in the shared InstanceSlotTable, reads peers' hits from the process-wide HitEventRing and
 * smooths the envelope levels of kick and tom sources. Per sample, publishGate writes the envelope
 * and gate state to the slot, follows a started hit until it is confirmed and matched, and records
 * hit times in the SharedInstanceRegistry. endBlock posts the confirmed hit, ages the remote hits
 * and advances the shared clock. Block state relies on the order beginBlock, per-sample calls,
 * then endBlock.
 */
#include "HitExchange.h"

#include "link/SharedInstanceRegistry.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace hoopvane
{
namespace
{
    // The slot's envelope is written on every 48th sample.
    constexpr int envelopeWriteInterval = 48;
    // Peer gate states are refreshed from the slot table every 32 samples within a block.
    constexpr int peerGateInterval = 32;
    // A slot not written for 0.1 s of shared clock (4800 samples at 48 kHz) counts as silent.
    constexpr double staleSlotSeconds = 0.1;
    // A hit time is recorded once the gate has stayed open this long (720 samples at 48 kHz).
    constexpr double hitTimeDelaySeconds = 0.015;
    /** A hit's analysis window: by its end the match describes the hit. */
    constexpr double matchSettleSeconds = 0.015;
    constexpr double sourceLevelSeconds = 0.05;
    constexpr double gateOpenValue = 0.5;
    // A pending hit is posted only once its match reaches this.
    constexpr double hitEventMinimumMatch = 0.65;
    // A kick or tom source whose level exceeds its smoothed level by more than this blocks slot
    // claims.
    constexpr double sourceRisingBy = 0.05;
    constexpr double matchSmoothing = 0.05;

    // The common time base for hit times while the host is stopped.
    double monotonicMs() noexcept
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    double hfLfRatioOf (const BandValues& e) noexcept
    {
        // The 1e-20 keeps the ratio finite when bands 0 and 1 are silent.
        return (e[7] + e[8] + e[9]) / (e[0] + e[1] + 1.0e-20);
    }
} // namespace

HitExchange::~HitExchange()
{
    // Gives back the slot and the shared-clock registration held under this instance's hash.
    InstanceSlotTable::get().release (slot, idHash);
    SharedClock::get().release (idHash);
}

void HitExchange::prepare (double newSampleRate, std::int32_t newIdHash) noexcept
{
    if (newIdHash != idHash)
    {
        // Registrations are keyed by the old hash, so they are released under it before idHash
        // changes.
        InstanceSlotTable::get().release (slot, idHash);
        SharedClock::get().release (idHash);
    }

    sampleRate = newSampleRate;
    idHash = newIdHash;
    // Durations truncate to whole samples: at 48 kHz these are 4800, 720 and 720.
    staleSlotSamples = (int) (staleSlotSeconds * sampleRate);
    hitTimeDelaySamples = (int) (hitTimeDelaySeconds * sampleRate);
    matchSettleSamples = (int) (matchSettleSeconds * sampleRate);
    remoteHits.prepare (sampleRate);
    reset();
}

void HitExchange::reset() noexcept
{
    InstanceSlotTable::get().release (slot, idHash);
    SharedClock::get().release (idHash);
    // No slot is held after reset; ensureSlot acquires one again at the next beginBlock.
    slot = InstanceSlotTable::noSlot;
    // The next readRing starts at the ring's newest write, so events posted before the reset are
    // never replayed.
    readerStarted = false;
    clockWatch = {};
    remoteHits.clear();
    // Runs after remoteHits.clear so the cached ages describe the emptied slots.
    rememberYoungestAges();
    heard = {};
    numHeard = numKickSources = numTomSources = 0;
    snareGateOpenElsewhere = tomGateOpenElsewhere = false;
    remoteHitRecent = false;
    peerGateCounter = envelopeCounter = samplesGateOpen = 0;
    gatePublishedOpen = false;
    lastEnvRise = 0.0;
    lastEventClock = lastOwnHitStartClock = -1;
    pendingHit = {};
    hitPeakEnvelope = 0.0;
}

bool HitExchange::ensureSlot() noexcept
{
    // Acquisition is retried on every call for as long as no slot is held.
    if (slot == InstanceSlotTable::noSlot)
        slot = InstanceSlotTable::get().acquire (idHash);
    return slot != InstanceSlotTable::noSlot;
}

//==============================================================================
void HitExchange::beginBlock (const ExchangeBlock& newBlock) noexcept
{
    block = newBlock;
    ensureSlot();
    clockAtBlockStart = SharedClock::get().now();
    hitEventSpacingSamples = (int) (ModeTable::forMode (block.mode).hitEventSpacingSeconds * sampleRate);

    // Ring reading and level smoothing happen only while active; the remote-hit flag, ages and
    // peer gates update either way.
    if (isActive())
    {
        readRing();
        smoothSourceLevels();
    }
    remoteHitRecent = remoteHits.hasRecentConfidentHit();
    rememberYoungestAges();
    refreshPeerGates();
}

void HitExchange::readRing() noexcept
{
    auto& ring = HitEventRing::get();
    if (! readerStarted)
    {
        reader.startAtNewest (ring);
        readerStarted = true;
    }
    // At most maxEventsPerBlock events per block; the rest stay in the ring for the next block.
    reader.readNew (ring, maxEventsPerBlock, [this] (const HitEvent& e) { acceptEvent (e); });
}

void HitExchange::acceptEvent (const HitEvent& event) noexcept
{
    // Only peers that are linked, of this project and not switched off for this instance count.
    if (event.sourceHash == idHash || peers == nullptr || ! peers->isPeer (event.sourceHash))
        return;
    if (event.type != HitEvent::hit || event.mode >= numDrumModes)
        return; // claims are for the link analysis

    const double match = event.match / 255.0;
    hearSource (event.sourceHash, match);

    // Age in samples from the event to this block's start on the shared clock: clock 10000 and
    // time 9800 give 200; a time ahead of the clock gives 0.
    const auto age = (int) std::clamp<std::int64_t> (clockAtBlockStart - event.time, 0, RemoteHitSlots::noHit - 1);
    const int group = event.mode;
    // Too old for its group's window: the sender's match was still heard, but no remote hit is
    // placed.
    if (age >= remoteHits.windowOf (group))
        return;

    const RemoteHitSlots::LockedPairs locked { peers->lockedPairs, peers->numLockedPairs };
    remoteHits.place (group, event.sourceHash, age, match, event.level / 255.0, locked);

    // Kick and tom senders become level sources, each hash once per list.
    if (group == toIndex (DrumMode::kick))
        addLevelSource (kickSources, numKickSources, maxKickSources, event.sourceHash);
    else if (group == toIndex (DrumMode::tom))
        addLevelSource (tomSources, numTomSources, maxTomSources, event.sourceHash);
}

void HitExchange::hearSource (std::int32_t hash, double match) noexcept
{
    // Linear search over the heard sources by hash.
    auto* source = std::find_if (heard.begin(), heard.begin() + numHeard, [hash] (const HeardSource& h) { return h.hash == hash; });
    if (source == heard.begin() + numHeard)
    {
        // When full, the last entry makes room.
        source = numHeard < maxSources ? &heard[(size_t) numHeard++] : &heard.back();
        *source = { hash, 0.0 };
    }

    // A match below 0.001 counts as unset and is replaced whole; after that each match moves it
    // 5%: 0.8 then 0.6 gives 0.79.
    if (source->smoothedMatch < 0.001)
        source->smoothedMatch = match;
    else
        source->smoothedMatch += matchSmoothing * (match - source->smoothedMatch);
}

void HitExchange::addLevelSource (LevelSource* list, int& count, int capacity, std::int32_t hash) noexcept
{
    for (int i = 0; i < count; ++i)
        if (list[i].hash == hash)
            return;

    // A full list ignores new hashes; a new entry has no slot until locateSlot finds one.
    if (count < capacity)
        list[count++] = { hash, InstanceSlotTable::noSlot, 0.0 };
}

double HitExchange::sourceLevel (const LevelSource& source) const noexcept
{
    auto& table = InstanceSlotTable::get();
    // Once the slot belongs to another hash, the level reads as 0 until locateSlot looks it up
    // again.
    if (table.ownerOf (source.slot) != source.hash)
        return 0.0;
    const bool stale = clockAtBlockStart - table.lastWriteOf (source.slot) > staleSlotSamples;
    return stale ? 0.0 : table.envelopeOf (source.slot);
}

void HitExchange::locateSlot (LevelSource& source) noexcept
{
    auto& table = InstanceSlotTable::get();
    if (table.ownerOf (source.slot) != source.hash)
        source.slot = table.find (source.hash);
}

void HitExchange::smoothSourceLevels() noexcept
{
    // One-pole coefficient for a whole block: 512 samples at 48 kHz give 1 - e^(-512/2400), about
    // 0.19.
    const double coefficient = 1.0 - std::exp (-block.numSamples / (sourceLevelSeconds * sampleRate));
    const auto smooth = [&] (LevelSource& s)
    {
        locateSlot (s);
        s.smoothedLevel += coefficient * (sourceLevel (s) - s.smoothedLevel);
    };
    std::for_each (kickSources, kickSources + numKickSources, smooth);
    std::for_each (tomSources, tomSources + numTomSources, smooth);
}

bool HitExchange::anySourceRising() const noexcept
{
    // Compares the live level against the smoothed one, so only a fresh rise counts.
    const auto rising = [this] (const LevelSource& s) { return sourceLevel (s) > s.smoothedLevel + sourceRisingBy; };
    return std::any_of (kickSources, kickSources + numKickSources, rising)
           || std::any_of (tomSources, tomSources + numTomSources, rising);
}

double HitExchange::loudestKickOrTomLevel() const noexcept
{
    double loudest = 0.0;
    for (int i = 0; i < numKickSources; ++i)
        loudest = std::max (loudest, sourceLevel (kickSources[i]));
    for (int i = 0; i < numTomSources; ++i)
        loudest = std::max (loudest, sourceLevel (tomSources[i]));
    return loudest;
}

void HitExchange::refreshPeerGates() noexcept
{
    // Cleared first, so with no peers both flags stay false.
    snareGateOpenElsewhere = tomGateOpenElsewhere = false;
    if (peers == nullptr || peers->numPeers == 0)
        return;

    const auto now = SharedClock::get().now();
    auto& table = InstanceSlotTable::get();
    for (int i = 0; i < InstanceSlotTable::numSlots; ++i)
    {
        SlotReading r;
        // Skips unreadable slots, closed gates, non-peers and readings older than the stale
        // window; the clock is read anew because this also runs mid-block.
        if (! table.read (i, r) || ! r.gateOpen || ! peers->isPeer (r.ownerHash) || now - r.lastWriteClock > staleSlotSamples)
            continue;
        snareGateOpenElsewhere |= r.mode == toIndex (DrumMode::snare);
        tomGateOpenElsewhere |= r.mode == toIndex (DrumMode::tom);
    }
}

void HitExchange::rememberYoungestAges() noexcept
{
    for (int group = 0; group < RemoteHitSlots::numGroups; ++group)
        youngestAges[(size_t) group] = remoteHits.youngestAge (group);
}

//==============================================================================
void HitExchange::claimAtPeak (int index, std::int64_t sampleClock, double env, double envPrev, double match, bool hitInProgress) noexcept
{
    const double rise = env - envPrev;
    // A peak is the first sample that stops rising after one that rose by more than 0.001;
    // lastEnvRise is updated even with the link off so detection stays in step.
    const bool atPeak = lastEnvRise > 0.001 && rise <= 0.0;
    lastEnvRise = rise;
    if (! block.linkOn || ! atPeak)
        return;

    // A small envelope during a hit in progress is allowed a lower floor, 0.02 instead of 0.05.
    const double minimumEnv = (env < 0.1 && hitInProgress) ? 0.02 : 0.05;
    if (env <= minimumEnv || (lastEventClock >= 0 && sampleClock - lastEventClock <= hitEventSpacingSamples))
        return;

    const bool ownHitLongAgo = lastOwnHitStartClock < 0 || sampleClock - lastOwnHitStartClock > claimQuietSamples;
    // The slot claim needs a strong match, no own hit for claimQuietSamples, no rising kick or tom
    // source and a held slot.
    if (match > 0.7 && env > 0.01 && ownHitLongAgo && ! anySourceRising() && slot != InstanceSlotTable::noSlot)
        InstanceSlotTable::get().writeClaim (slot, (float) env, sampleClock, clockAtBlockStart + index);

    // The claim event has its own, looser match threshold but needs a larger envelope.
    if (match > 0.5 && env > 0.1)
        post (HitEvent::claim, clockAtBlockStart + index, match, env);

    // The spacing counts from any peak that passed the thresholds, even when nothing was written.
    lastEventClock = sampleClock;
}

void HitExchange::publishGate (const ExchangeGateSample& s) noexcept
{
    // Order matters: the hit start resets hitPeakEnvelope before the peak is taken, and the
    // pending hit is followed before lastSampleClock moves on.
    writeEnvelope (s);
    if (s.hitStarted)
        rememberHitStart (s);
    if (s.hitInProgress)
        hitPeakEnvelope = std::max (hitPeakEnvelope, s.env);
    followPendingHit (s);
    lastSampleClock = s.sampleClock;

    writeGateState (s);
    recordHitTime (s);

    if (++peerGateCounter >= peerGateInterval)
    {
        peerGateCounter = 0;
        refreshPeerGates();
    }
}

void HitExchange::writeEnvelope (const ExchangeGateSample& s) noexcept
{
    if (envelopeCounter == 0 && slot != InstanceSlotTable::noSlot)
        InstanceSlotTable::get().writeEnvelope (slot, (float) s.env, clockAtBlockStart + s.index);
    // Counts 0 to 47 and writes on 0, so the first sample after a reset is written.
    envelopeCounter = envelopeCounter + 1 < envelopeWriteInterval ? envelopeCounter + 1 : 0;
}

void HitExchange::rememberHitStart (const ExchangeGateSample& s) noexcept
{
    lastOwnHitStartClock = s.sampleClock;
    hitPeakEnvelope = s.env;
    // Pending hit: active, not yet confirmed, time on the shared clock, start on the sample clock,
    // and the match accepted at the start.
    pendingHit = { true, false, clockAtBlockStart + s.index, s.sampleClock, s.acceptMatch };
}

void HitExchange::followPendingHit (const ExchangeGateSample& s) noexcept
{
    if (! pendingHit.active)
        return;

    if (! s.hitInProgress)
    {
        // Rejected by the check, or over: a confirmed hit keeps the match it reached.
        pendingHit.active = pendingHit.confirmed;
        return;
    }

    pendingHit.confirmed = pendingHit.confirmed || s.hitConfirmed;
    // The match at the start still described the sound before; within the hit's analysis
    // window it comes to hear the hit itself.
    if (s.sampleClock - pendingHit.startClock <= matchSettleSamples)
        pendingHit.match = std::max (pendingHit.match, s.match);
}

void HitExchange::postConfirmedHit() noexcept
{
    if (! pendingHit.active || ! pendingHit.confirmed)
        return;

    const bool matched = pendingHit.match >= hitEventMinimumMatch;
    // Settled once the analysis window is over: more than 720 samples after the start at 48 kHz.
    const bool settled = lastSampleClock - pendingHit.startClock > matchSettleSamples;
    if (matched && isActive())
        post (HitEvent::hit, pendingHit.time, pendingHit.match, hitPeakEnvelope);
    // A matched hit is posted only once; an unmatched hit stays pending across blocks until its
    // window is over.
    if (matched || settled)
        pendingHit = {};
}

void HitExchange::writeGateState (const ExchangeGateSample& s) noexcept
{
    if (slot == InstanceSlotTable::noSlot)
        return;

    const int mode = toIndex (block.mode);
    const bool bottom = block.mode == DrumMode::snare && block.snareJudgedBottom;
    auto& table = InstanceSlotTable::get();

    // The open state is published once per opening and only with slow energies at hand;
    // gatePublishedOpen keeps open and closed alternating.
    if (! gatePublishedOpen && s.hitInProgress && s.gateValue > gateOpenValue && s.slowEnergy != nullptr)
    {
        table.writeGateOpened (slot, mode, bottom, (float) hfLfRatioOf (*s.slowEnergy), (float) s.env, clockAtBlockStart + s.index);
        gatePublishedOpen = true;
    }
    else if (gatePublishedOpen && s.gateValue <= gateOpenValue)
    {
        // A snare bottom keeps publishing itself as one when its gate closes.
        table.writeGateClosed (slot, mode, bottom, clockAtBlockStart + s.index);
        gatePublishedOpen = false;
    }
}

void HitExchange::recordHitTime (const ExchangeGateSample& s) noexcept
{
    // Counts consecutive open samples, so the time is recorded at most once per opening, exactly
    // when the count reaches the delay.
    samplesGateOpen = s.gateValue > gateOpenValue ? samplesGateOpen + 1 : 0;
    if (samplesGateOpen != hitTimeDelaySamples || ! block.linkOn)
        return;

    // A learned instance reports only hits at its drum's level: bleed must not look like the drum.
    const double share = (block.mode == DrumMode::snare && block.snareSetBottom) ? 0.9 : 0.55;
    if (block.learned && s.env < block.learnedOnsetLevel * share)
        return;

    // The playhead is shared by every track of the session; while the host is stopped the
    // monotonic clock is the common time base. Times of the two bases are never mixed.
    const bool fromPlayhead = block.playheadSamples >= 0;
    // A change of time base stays pending until the registry accepts a restart of this instance's
    // hit times.
    hitTimeBaseChanged = hitTimeBaseChanged || fromPlayhead != hitTimesFromPlayhead;
    hitTimesFromPlayhead = fromPlayhead;

    auto& registry = SharedInstanceRegistry::get();
    if (hitTimeBaseChanged && ! registry.restartHitTimes (idHash))
        return; // the lock is busy: this hit is lost, the restart is tried with the next
    hitTimeBaseChanged = false;

    // Playhead samples to milliseconds: sample 96000 at 48 kHz gives 2000 ms.
    const double timeMs = fromPlayhead ? (double) (block.playheadSamples + s.index) / sampleRate * 1000.0 : monotonicMs();
    registry.recordHitTime (idHash, timeMs);
}

//==============================================================================
void HitExchange::endBlock() noexcept
{
    // The confirmed hit is posted first, then remote hits age by the block length and the cached
    // ages follow.
    postConfirmedHit();

    remoteHits.ageBy (block.numSamples);
    rememberYoungestAges();
    // The shared clock advances only for an active instance.
    if (isActive())
        SharedClock::get().advance (idHash, block.numSamples, clockWatch);
}

void HitExchange::publishSilence() noexcept
{
    // Forgets the open gate, so the next opening is published again and the hit-time count starts
    // afresh.
    gatePublishedOpen = false;
    samplesGateOpen = 0;
    if (slot != InstanceSlotTable::noSlot)
        InstanceSlotTable::get().writeSilent (slot, SharedClock::get().now());
}

void HitExchange::post (HitEvent::Type type, std::int64_t time, double match, double level) noexcept
{
    HitEvent e;
    e.sourceHash = idHash;
    e.time = time;
    e.type = type;
    // The sender's drum mode; acceptEvent on the receiving side uses it as the remote-hit group.
    e.mode = (std::uint8_t) toIndex (block.mode);
    e.match = toByte (match);
    e.level = toByte (level);
    HitEventRing::get().write (e);
}

std::uint8_t HitExchange::toByte (double x) noexcept
{
    // Clamped to 0..255, then truncated: 0.7 gives 178.5, stored as 178.
    return (std::uint8_t) std::clamp (x * 255.0, 0.0, 255.0);
}
} // namespace hoopvane
