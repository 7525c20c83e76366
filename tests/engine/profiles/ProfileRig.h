#pragma once

#include "engine/profiles/BleedProfiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hoopvane::testing
{
constexpr double rate = 48000.0;
constexpr int kickGroup = 0, snareGroup = 1, tomGroup = 2;

/** A low, kick-like bleed spectrum as fast band energies. */
inline BandValues kickBleedEnergy()
{
    return { 4.0, 6.0, 3.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01 };
}

/** The normalised amplitude shape a profile learns from those energies. */
inline BandValues shapeOf (const BandValues& energy)
{
    double total = 0.0;
    for (const double e : energy)
        total += e;
    BandValues shape {};
    for (size_t k = 0; k < shape.size(); ++k)
        shape[k] = std::sqrt (energy[k] / total);
    return shape;
}

/** Saved data of a profile that knows a kick's bleed: it arrives after 100 samples at 0.2 of
    the kick's confidence-scaled level. */
inline BleedProfileData learnedKickBleed (int updates)
{
    BleedProfileData d;
    d.bandShape = shapeOf (kickBleedEnergy());
    d.meanLevel = 0.18;
    d.meanDelay = 100.0;
    d.updateCount = updates;
    d.sourceMode = kickGroup;
    d.ratioMean = 0.2;
    d.ratioM2 = 0.0004 * std::max (0, updates - 1);
    d.ratioCount = updates;
    d.delaySamples = 100;
    d.delayLearned = true;
    return d;
}

struct Peer
{
    std::int32_t hash;
    std::string name;
    std::int32_t version = 1;
};

/** One stage with its remote hit slots and peers, driven block by block as the engine does. */
struct ProfileRig
{
    BleedProfiles profiles;
    RemoteHitSlots slots;
    PeerSet peers;
    BleedSampleInputs inputs;
    BandValues energy = kickBleedEnergy();

    explicit ProfileRig (std::vector<std::int32_t> peerHashes = {})
    {
        profiles.prepare (rate);
        slots.prepare (rate);
        setPeers (peerHashes);
        inputs.learned = true;
        inputs.mode = DrumMode::snare;
        inputs.fastEnergy = &energy;
    }

    /** The engine's peer set holds at most PeerSet::maxPeers hashes; a longer list is a mistake
        of the test. */
    void setPeers (const std::vector<std::int32_t>& hashes)
    {
        if (hashes.size() > (std::size_t) PeerSet::maxPeers)
            throw std::length_error ("more peers than a peer set holds");
        peers.numPeers = 0;
        for (const auto h : hashes)
            peers.peers[peers.numPeers++] = h;
    }

    void hit (int group, std::int32_t source, double confidence = 0.9, int age = 0, double level = 0.8)
    {
        slots.place (group, source, age, confidence, level, {});
    }

    /** Runs one block; envAt (age of the youngest kick-group hit, or -1) gives the own level. */
    BleedEvidence runBlock (int numSamples, const std::function<double (int)>& envAt)
    {
        profiles.applyRequests (&peers);
        BleedEvidence last;
        const int start = youngestAge();
        for (int i = 0; i < numSamples; ++i)
        {
            inputs.index = i;
            inputs.env = envAt (start < 0 ? -1 : start + i);
            last = profiles.process (inputs, slots, peers);
        }
        profiles.endBlock (numSamples);
        slots.ageBy (numSamples);
        return last;
    }

    void run (int numSamples, const std::function<double (int)>& envAt, int blockSize = 256)
    {
        for (int done = 0; done < numSamples; done += blockSize)
            runBlock (std::min (blockSize, numSamples - done), envAt);
    }

    int youngestAge() const
    {
        int youngest = RemoteHitSlots::noHit;
        for (int g = 0; g < RemoteHitSlots::numGroups; ++g)
            youngest = std::min (youngest, slots.youngestAge (g));
        return youngest == RemoteHitSlots::noHit ? -1 : youngest;
    }

    /** A registry refresh that found these peers. */
    void registryShows (const std::vector<Peer>& list)
    {
        if (list.size() > (std::size_t) PeerView::maxPeers)
            throw std::length_error ("more peers than a registry refresh copies");
        auto view = std::make_unique<PeerView>();
        for (const auto& p : list)
        {
            auto& e = view->peers[view->count++];
            e.idHash = p.hash;
            e.fingerprintVersion = p.version;
            copyName (e.name, p.name);
        }
        view->total = view->count;
        profiles.onRegistryChange (*view);
    }

    /** Installs a restored profile for a peer, as a state restore and the next refresh do. */
    void install (const Peer& peer, const BleedProfileData& data)
    {
        profiles.addPendingSavedProfile (peer.name, data);
        profiles.applyRequests (&peers);
        registryShows ({ peer });
    }
};

/** Bleed of a level arriving at a given age after the hit and lasting 2000 samples. */
inline std::function<double (int)> bleedArrivingAt (int arrival, double level)
{
    return [=] (int age) { return age >= arrival && age < arrival + 2000 ? level : 0.0; };
}
} // namespace hoopvane::testing
