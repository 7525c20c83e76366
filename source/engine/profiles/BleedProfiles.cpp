/*
 * Judges each sample against the remote hits on the audio thread. For each active hit slot it
 * refreshes a SlotTrack (source, profile key, own-drum flag, table indices) and learns from the
 * hit when this microphone is quiet enough. It then folds the hit's profile into the evidence: the
 * largest probability and suspicion, a consistency flag, per-group duck targets and an equaliser
 * cut taken from each group's strongest learned profile. At block starts, queued resets and
 * restored profiles reach the table; endBlock advances the clock that, together with a slot's age,
 * names each hit.
 */
#include "BleedProfiles.h"

#include <algorithm>
#include <cstdlib>

namespace hoopvane
{
namespace
{
    // Group indices compared with the slot group g: the kick group is left out of the equaliser in
    // kick mode, and the tom group learns at a lower confidence.
    constexpr int kickGroup = 0, tomGroup = 2;

    constexpr double arrivalWindowSeconds = 0.08;
    constexpr int minimumArrivalAge = 44; // earlier than this is no acoustic delay
    constexpr double arrivalLevel = 0.04; // the own envelope crossing it marks the bleed's arrival
    constexpr double audibleLevel = 0.02;
    constexpr int snapshotTolerance = 48; // samples around the learned delay
    constexpr int peakWindow = 480; // samples after the arrival in which the bleed peaks

    // This instance is quiet enough to hear bleed: long after its own hit, or well below it.
    constexpr std::int64_t quietAfterOwnHit = 4800, decayedAfterOwnHit = 480;
    constexpr double decayedShare = 0.15, ownHitLevelFloor = 0.01;

    constexpr double shareCutDb = -6.0;
} // namespace

void BleedProfiles::prepare (double sampleRate) noexcept
{
    // At 48000 Hz the window is 3840 samples, so hits count as arriving only at ages 45 to 3839,
    // and the duck fade is 1/3840 per sample; the header's defaults of 3528 match 44100 Hz.
    arrivalLimit = (int) (arrivalWindowSeconds * sampleRate);
    fadePerSample = 1.0 / (arrivalWindowSeconds * sampleRate);
    reset();
}

void BleedProfiles::reset() noexcept
{
    for (auto& g : tracks)
        g.fill (SlotTrack {});
    hold.reset();
    duck.reset();
    previousEnv = 0.0;
    // Only the pending snapshot flag is cleared, so learned profile data survives a reset.
    for (int i = 0; i < capacity; ++i)
        table[i].snapshot.pending = false;
}

//==============================================================================
void BleedProfiles::applyRequests (const PeerSet* peers) noexcept
{
    // Resets run before restored profiles are collected, so a reset queued earlier cannot hit a
    // profile installed in this same block.
    requests.drain ([&] (std::int32_t hash) { applyReset (hash, peers); });

    if (pending.collect())
        installWaitingProfiles();
}

void BleedProfiles::applyReset (std::int32_t sourceHash, const PeerSet* peers) noexcept
{
    table.resetSource (sourceHash);

    // The two microphones of a locked pair share the profile of the lower hash.
    bool ownDrum = false;
    // Without a peer set only the exact hash is reset; with one, profileKey maps a locked
    // microphone to its pair's lower hash, and that shared profile is reset too.
    if (peers != nullptr)
        if (const auto key = profileKey (sourceHash, *peers, ownDrum); key != sourceHash)
            table.resetSource (key);
}

void BleedProfiles::onRegistryChange (const PeerView& view) noexcept
{
    rememberPeers (view);

    // Each active profile whose source is among the new peers is told that peer's current
    // fingerprint version; profiles of sources that left keep theirs.
    for (int i = 0; i < capacity; ++i)
        if (auto& p = table[i]; p.active)
            if (const int k = knownPeerIndex (p.sourceHash); k >= 0)
                p.noteSourceVersion (knownVersions[k]);

    installWaitingProfiles();
}

void BleedProfiles::rememberPeers (const PeerView& view) noexcept
{
    // A negative or oversized count is clamped so the arrays of maxPeers entries are never
    // overrun.
    numKnown = std::clamp (view.count, 0, (int) PeerView::maxPeers);
    for (int i = 0; i < numKnown; ++i)
    {
        knownHashes[i] = view.peers[i].idHash;
        knownVersions[i] = view.peers[i].fingerprintVersion;
        knownNames[i] = SourceName::of (view.peers[i].name);
    }

    // knownPeers mirrors the hashes as a PeerSet, so table.install keeps the current peers'
    // profiles from being recycled.
    knownPeers = {};
    std::copy (knownHashes, knownHashes + numKnown, knownPeers.peers);
    knownPeers.numPeers = numKnown;
}

int BleedProfiles::knownPeerIndex (std::int32_t hash) const noexcept
{
    for (int i = 0; i < numKnown; ++i)
        if (knownHashes[i] == hash)
            return i;
    return -1;
}

void BleedProfiles::installWaitingProfiles() noexcept
{
    // Matching is by name, and every match stops waiting even when install refuses it (existing
    // profile, unusable data or no room).
    if (numKnown == 0 || ! pending.anyWaiting())
        return;

    pending.matchPeers (knownNames, knownHashes, numKnown, [&] (std::int32_t hash, const BleedProfileData& data)
                        {
                            // The hash comes from knownHashes, so knownPeerIndex finds it.
                            if (const int index = table.install (hash, data, knownPeers); index != BleedProfileTable::none)
                                table[index].noteSourceVersion (knownVersions[knownPeerIndex (hash)]);
                        });
}

//==============================================================================
BleedEvidence BleedProfiles::process (const BleedSampleInputs& in, const RemoteHitSlots& slots, const PeerSet& peers) noexcept
{
    // The crossing is judged and previousEnv updated before the idle return, and processIdle
    // updates previousEnv as well, so each crossing compares against the true previous sample.
    const bool crossedArrivalLevel = in.env > arrivalLevel && previousEnv <= arrivalLevel;
    previousEnv = in.env;

    BleedEvidence evidence;
    if (isIdle (slots))
        return evidence;

    const bool learning = canLearn (in);
    const bool judgeConsistency = in.expanderClosedOrRejecting && in.linkOn;
    shape.reset (in.fastEnergy);
    double suspicionNow = 0.0;
    // Targets start at 0 dB and can only be lowered through std::min, so a group with no eligible
    // hit asks for no duck.
    std::array<double, DuckLimits::numGroups> duckTargets {};

    for (int g = 0; g < RemoteHitSlots::numGroups; ++g)
    {
        const BleedProfile* strongest = nullptr;
        double strongestLevel = -1.0;

        for (int i = 0; i < RemoteHitSlots::slotsPerGroup; ++i)
        {
            const auto& slot = slots.group (g)[(std::size_t) i];
            if (! slot.active)
                continue;

            auto& track = tracks[(std::size_t) g][(std::size_t) i];
            follow (track, slot, in.index, peers);
            // A source locked to this instance is its own drum: it is tracked but never learned
            // from or judged.
            if (track.ownDrum)
                continue;

            // The hit's age at this sample is its age at the block start plus the sample index;
            // for example, age 100 at sample 20 gives 120.
            const int age = slot.age + in.index;
            // clock counts the samples of finished blocks, so clock minus the block-start age
            // gives the sample the hit happened on, which identifies the hit for the arrival,
            // delay and snapshot bookkeeping.
            const auto eventTime = clock - slot.age;
            const bool arrival = noteArrival (track, eventTime, crossedArrivalLevel);
            if (learning)
                learnFrom (track, slot, g, age, eventTime, arrival, in, peers);

            const auto* profile = profileOf (track);
            if (profile == nullptr)
                continue;

            // The in-window flag uses the same bounds learnFrom demands: 44 < age < arrivalLimit.
            const RemoteHit hit { g, age, slot.confidence, age > minimumArrivalAge && age < arrivalLimit, profile };

            // Probability comes only from hits still inside their group's window with confidence
            // above 0.01; an unlearned profile is judged with similarity 0 and never asks for the
            // shape.
            if (age < slots.windowOf (g) && slot.confidence > 0.01)
            {
                const auto* current = profile->isLearned() ? shape.get() : nullptr;
                const double similarity = current != nullptr ? shapeSimilarity (*profile, *current, in.weights) : 0.0;
                evidence.probability = std::max (evidence.probability, bleedProbability (hit, in, similarity));
            }

            if (in.learned && in.env > audibleLevel)
                suspicionNow = std::max (suspicionNow, remoteSuspicion (hit, in.env));

            // Once one hit proves consistent, the remaining hits skip the check.
            if (judgeConsistency && ! evidence.consistent)
                evidence.consistent = levelFitsSourceBleed (*profile, in.env, sourceLevel (track));

            // Bleed arrives after the hit that makes it: a sound that began here first is not its.
            if (age > in.soundStartAge)
                duckTargets[(std::size_t) g] = std::min (duckTargets[(std::size_t) g], duckLimitDb (hit, in, fadePerSample));

            // The strongest profile is chosen by the slot's level, not by anything in the profile,
            // and only among learned profiles.
            if (profile->isLearned() && slot.level > strongestLevel)
            {
                strongest = profile;
                strongestLevel = slot.level;
            }
        }

        if (strongest != nullptr && groupEqualises (g, in.mode))
        {
            // Each group's strongest profile adds -6 dB times its band share; for example, kick
            // and snare profiles that both have lowShare 0.5 add up to -6 dB in the low band.
            evidence.eqLowDb += shareCutDb * strongest->lowShare;
            evidence.eqMidDb += shareCutDb * strongest->midShare;
            evidence.eqHighDb += shareCutDb * strongest->highShare;
        }
    }

    // Both smoothers advance on every non-idle sample, even one with no hit, so held suspicion
    // counts down and duck limits recover.
    evidence.suspicion = hold.next (suspicionNow);
    evidence.duckGain = duck.next (duckTargets);
    return evidence;
}

bool BleedProfiles::canLearn (const BleedSampleInputs& in) const noexcept
{
    // Learning needs in.learned and an envelope above 0.02. Then either more than 4800 samples
    // have passed since the own hit started, or more than 480 have and the envelope fell below 15
    // % of an own hit above 0.01; an own hit at 0.5 allows learning at envelopes from 0.02 to
    // 0.075.
    if (! in.learned || in.env <= audibleLevel)
        return false;
    return in.samplesSinceOwnHitStart > quietAfterOwnHit
           || (in.samplesSinceOwnHitStart > decayedAfterOwnHit && in.levelAtOwnHitStart > ownHitLevelFloor
               && in.env < decayedShare * in.levelAtOwnHitStart);
}

bool BleedProfiles::groupEqualises (int group, DrumMode mode) const noexcept
{
    // A kick's own bleed into itself is its drum.
    return group != kickGroup || mode != DrumMode::kick;
}

std::int32_t BleedProfiles::profileKey (std::int32_t sourceHash, const PeerSet& peers, bool& ownDrum) noexcept
{
    // A source that is itself locked here is its own drum and keeps its own hash, because the loop
    // never runs. Otherwise the first pair holding it whose other member is a current peer
    // decides: the key becomes the pair's lower hash, and the source counts as own drum when that
    // partner is locked here.
    ownDrum = peers.isLockedPartner (sourceHash);
    for (int i = 0; i < peers.numLockedPairs && ! ownDrum; ++i)
    {
        const auto& pair = peers.lockedPairs[i];
        if (! pair.contains (sourceHash))
            continue;
        const auto other = pair.partnerOf (sourceHash);
        if (other == sourceHash || ! peers.isPeer (other))
            continue;
        // Locked to a microphone of this instance's drum, it hears this drum too.
        ownDrum = peers.isLockedPartner (other);
        return (std::int32_t) pair.lo;
    }
    return sourceHash;
}

void BleedProfiles::follow (SlotTrack& track, const RemoteHitSlots::Slot& slot, int index, const PeerSet& peers) noexcept
{
    // The slots and the peer set change only at block starts.
    if (index != 0 && track.sourceHash == slot.sourceHash)
        return;

    // Re-resolving at each block's first sample picks up changed locks, and any profile created or
    // recycled since the last block.
    track.sourceHash = slot.sourceHash;
    track.key = profileKey (slot.sourceHash, peers, track.ownDrum);
    track.profileIndex = table.find (track.key);
    track.tableSlot = InstanceSlotTable::get().find (slot.sourceHash);
}

bool BleedProfiles::noteArrival (SlotTrack& track, std::int64_t eventTime, bool crossedArrivalLevel) noexcept
{
    // A new hit in the slot forgets the previous hit's arrival.
    if (track.eventTime != eventTime)
    {
        track.eventTime = eventTime;
        track.arrivalSeen = false;
    }
    // Only the first crossing after the hit is its bleed arriving; later ones are its wobbles.
    if (! crossedArrivalLevel || track.arrivalSeen)
        return false;
    track.arrivalSeen = true;
    return true;
}

void BleedProfiles::learnFrom (SlotTrack& track,
                               const RemoteHitSlots::Slot& slot,
                               int group,
                               int age,
                               std::int64_t eventTime,
                               bool arrival,
                               const BleedSampleInputs& in,
                               const PeerSet& peers) noexcept
{
    // Only confident hits inside the arrival window teach: above 0.75 for toms, above 0.8 for the
    // other groups, at ages strictly between 44 and arrivalLimit.
    const double confident = group == tomGroup ? 0.75 : 0.8;
    if (slot.confidence <= confident || age <= minimumArrivalAge || age >= arrivalLimit)
        return;

    // A profile is created or recycled only here, so sources whose hits never qualify never take a
    // place.
    if (profileOf (track) == nullptr)
    {
        track.profileIndex = table.findOrCreate (track.key, group, peers);
        if (track.profileIndex == BleedProfileTable::none)
            return;
    }

    auto& p = table[track.profileIndex];
    // The source's version is recorded once, the first time its profile learns while the peer is
    // known.
    if (! p.sourceVersionKnown)
        if (const int k = knownPeerIndex (p.sourceHash); k >= 0)
            p.noteSourceVersion (knownVersions[k]);

    // The delay is measured once per profile, on the first arrival crossing of a hit not already
    // measured.
    if (! p.delayLearned && arrival && in.env > arrivalLevel && p.delayEventTime != eventTime)
        p.measureDelay (age, eventTime);

    // One snapshot per hit, within 48 samples of the learned delay; for example, a delay of 600
    // allows ages 552 to 648. A snapshot still waiting from the last hit is applied first so it is
    // not overwritten.
    if (in.fastEnergy != nullptr && std::abs (age - p.delaySamples) <= snapshotTolerance && p.snapshot.eventTime != eventTime)
    {
        p.updateWhenDue(); // the last hit's snapshot, if it is still waiting
        p.takeSnapshot (*in.fastEnergy, in.env, slot.confidence, age, eventTime);
    }

    // The update waits for the bleed's peak to have passed.
    if (age - p.delaySamples <= peakWindow)
        p.followSnapshotPeak (in.env, eventTime);
    else
        p.updateWhenDue();
}

const BleedProfile* BleedProfiles::profileOf (SlotTrack& track) noexcept
{
    if (track.profileIndex == BleedProfileTable::none)
        return nullptr;

    // Another source may have taken the place since (recycling); look again once.
    if (const auto& p = table[track.profileIndex]; p.active && p.sourceHash == track.key)
        return &p;
    // The result is stored back, so a lost profile stays null until learnFrom creates one or the
    // next block's follow finds it.
    track.profileIndex = table.find (track.key);
    return track.profileIndex != BleedProfileTable::none ? &table[track.profileIndex] : nullptr;
}

double BleedProfiles::sourceLevel (const SlotTrack& track) const noexcept
{
    const auto& slots = InstanceSlotTable::get();
    // A table slot that another source now owns gives level 0 rather than that source's envelope.
    if (track.tableSlot == InstanceSlotTable::noSlot || slots.ownerOf (track.tableSlot) != track.sourceHash)
        return 0.0;
    return slots.envelopeOf (track.tableSlot);
}

//==============================================================================
void BleedProfiles::endBlock (int numSamples) noexcept
{
    // clock moves only here, so every sample of a block shares one clock value and the age carries
    // the offset.
    clock += numSamples;
    table.ageBy (numSamples);
}

void BleedProfiles::publishList() noexcept
{
    // Active profiles are packed in table order into a stack array of 32, then published as n
    // entries.
    ProfileListEntry entries[capacity];
    int n = 0;
    for (int i = 0; i < capacity; ++i)
        if (const auto& p = table[i]; p.active)
            entries[n++] = { p.sourceHash, p.updateCount, p.isLearned() };
    list.publish (entries, n);
}

const BleedProfile* BleedProfiles::findProfile (std::int32_t sourceHash) const noexcept
{
    const int index = table.find (sourceHash);
    return index != BleedProfileTable::none ? &table[index] : nullptr;
}
} // namespace hoopvane
