/*
 * Tests when bleed profiles are reset, recycled or restored, and that the published profile list
 * is never read half written. A peer's fingerprint version is compared on each registry view with
 * the one recorded for its profile; a saved profile waits by name until a view shows a peer whose
 * name matches; a reset request is queued and takes effect in applyRequests at the next block
 * start. The last test races one publishing thread against a reading one.
 */
#include "ProfileRig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace hoopvane;
using namespace hoopvane::testing;

namespace
{
constexpr std::int32_t kick = 0x1001, snare = 0x2002;

// The state a reset leaves; sourceMode is not part of it and is checked by the callers, because a
// reset keeps it.
void expectFresh (const BleedProfile& p)
{
    EXPECT_EQ (p.updateCount, 0);
    EXPECT_GE (p.samplesSinceUpdate, BleedProfile::updateSpacingSamples); // the next snapshot updates at once
    EXPECT_EQ (p.ratioCount, 0);
    EXPECT_EQ (p.ratioMean, 0.0);
    EXPECT_FALSE (p.delayLearned);
    EXPECT_EQ (p.delaySamples, BleedProfile::defaultDelaySamples);
    EXPECT_EQ (p.bandShape, BandValues {});
    EXPECT_EQ (p.snapshot.eventTime, -1);
    EXPECT_TRUE (p.active);
}
} // namespace

TEST (BleedProfileLifecycle, OnlyAChangeOfAKnownFingerprintVersionResetsAndTheModeStays)
{
    ProfileRig rig ({ kick });
    rig.install ({ kick, "Kick In", 3 }, learnedKickBleed (25)); // installing records version 3
    const auto* p = rig.profiles.findProfile (kick);
    ASSERT_NE (p, nullptr);

    rig.registryShows ({ { kick, "Kick In", 3 } });
    EXPECT_EQ (p->updateCount, 25);
    rig.registryShows ({}); // gone for a while: nothing to compare
    EXPECT_EQ (p->updateCount, 25);

    // Only a version different from the recorded 3 clears the learned state.
    rig.registryShows ({ { kick, "Kick In", 4 } });
    expectFresh (*p);
    EXPECT_EQ (p->sourceMode, kickGroup);
}

TEST (BleedProfileLifecycle, AProfileLearnedBeforeItsSourceWasSeenTakesTheFirstVersionItSees)
{
    ProfileRig rig ({ snare });
    for (int n = 0; n < 2; ++n)
    {
        rig.hit (snareGroup, snare);
        rig.run (6000, bleedArrivingAt (100, 0.2));
    }
    const auto* p = rig.profiles.findProfile (snare);
    ASSERT_NE (p, nullptr);
    // Two hits give one update, as in the learning tests.
    ASSERT_EQ (p->updateCount, 1);

    // No version was recorded yet, so 7 is adopted without a reset; 8 then differs from it.
    rig.registryShows ({ { snare, "Snare Top", 7 } });
    EXPECT_EQ (p->updateCount, 1);

    rig.registryShows ({ { snare, "Snare Top", 8 } });
    expectFresh (*p);
    EXPECT_EQ (p->sourceMode, snareGroup);
}

TEST (BleedProfileLifecycle, AFullTableRecyclesTheLeastLearnedProfileOfANonPeer)
{
    ProfileRig rig;
    std::vector<Peer> gone, present;
    for (int i = 0; i < 16; ++i)
    {
        gone.push_back ({ 0x100 + i, "Gone " + std::to_string (i) });
        present.push_back ({ 0x200 + i, "Present " + std::to_string (i) });
    }

    // Pending saved profiles are queued by name and bound to hashes only when the registry view
    // names their peers.
    auto installAll = [&] (const std::vector<Peer>& peers, auto updatesOf)
    {
        for (size_t i = 0; i < peers.size(); ++i)
            rig.profiles.addPendingSavedProfile (peers[i].name, learnedKickBleed (updatesOf ((int) i)));
        rig.profiles.applyRequests();
        rig.registryShows (peers);
    };
    // Gone profiles have 10 to 25 updates except gone[9] with 2, the least learned non-peer once
    // the newcomer arrives.
    installAll (gone, [] (int i) { return i == 9 ? 2 : 10 + i; });
    installAll (present, [] (int i) { return i == 4 ? 0 : 30; }); // a peer's profile that has learned nothing yet

    // A peer set holds 16 hashes: the newcomer and 15 of the present instances. The 16th present
    // one, no peer now, has learned more than any gone one, so it is not the one recycled.
    std::vector<std::int32_t> peerHashes;
    for (size_t i = 0; i + 1 < present.size(); ++i)
        peerHashes.push_back (present[i].hash);
    constexpr std::int32_t newcomer = 0x300;
    peerHashes.push_back (newcomer);
    rig.setPeers (peerHashes);

    // The newcomer's hit needs a free profile: gone[9] is recycled, while present[4], with 0
    // updates but still a peer, is kept.
    rig.hit (kickGroup, newcomer);
    rig.run (512, bleedArrivingAt (100, 0.2));

    EXPECT_NE (rig.profiles.findProfile (newcomer), nullptr);
    EXPECT_EQ (rig.profiles.findProfile (gone[9].hash), nullptr);
    EXPECT_NE (rig.profiles.findProfile (present[4].hash), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (rig.profiles.findProfile (gone[(size_t) i].hash) != nullptr, i != 9) << i;
}

TEST (BleedProfileLifecycle, RestoredProfileWaitsForAPeerWhoseFirst19CodePointsMatch)
{
    // 19 code points are "Ätherische Trommel " (20 bytes): a cut by bytes or by 18 code points
    // would take the third name for the first.
    const std::string saved = "Ätherische Trommel ß links";
    const std::string sameStart = "Ätherische Trommel ö rechts";
    const std::string differsAt19 = "Ätherische Trommelß links";

    ProfileRig rig;
    rig.profiles.addPendingSavedProfile (saved, learnedKickBleed (22));
    rig.profiles.applyRequests();

    // This name matches the saved one for only 18 code points, so nothing is restored.
    rig.registryShows ({ { kick, differsAt19 } });
    EXPECT_EQ (rig.profiles.findProfile (kick), nullptr);

    // sameStart matches all 19, so the snare's hash receives the saved data, including its kick
    // source mode.
    rig.registryShows ({ { kick, differsAt19 }, { snare, sameStart } });
    const auto* p = rig.profiles.findProfile (snare);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->updateCount, 22);
    EXPECT_EQ (p->sourceMode, kickGroup);
    EXPECT_TRUE (p->delayLearned);
    EXPECT_EQ (rig.profiles.findProfile (kick), nullptr);
}

TEST (BleedProfileLifecycle, RestoredProfileNeverReplacesAnExistingOneAndAClearDropsWaitingOnes)
{
    ProfileRig rig;
    rig.install ({ kick, "Kick In" }, learnedKickBleed (30));

    // Kick already has a profile with 30 updates, so this restore does not replace it.
    rig.profiles.addPendingSavedProfile ("Kick In", learnedKickBleed (21));
    rig.profiles.addPendingSavedProfile ("Snare Top", learnedKickBleed (21));
    rig.profiles.applyRequests();
    // The clear goes through applyRequests like the additions and drops the snare's waiting
    // profile, which no view has yet claimed.
    rig.profiles.clearPendingSavedProfiles();
    rig.profiles.applyRequests();

    rig.registryShows ({ { kick, "Kick In" }, { snare, "Snare Top" } });
    EXPECT_EQ (rig.profiles.findProfile (kick)->updateCount, 30);
    EXPECT_EQ (rig.profiles.findProfile (snare), nullptr);
}

TEST (BleedProfileLifecycle, ResetRequestIsAppliedAtTheNextBlockStartAndCoversALockedPair)
{
    constexpr std::int32_t otherKickMic = -5; // the pair's profile is kick's, the lower unsigned hash
    ProfileRig rig ({ kick, otherKickMic });
    rig.peers.lockedPairs[rig.peers.numLockedPairs++] = PairKey::of (kick, otherKickMic);
    rig.install ({ kick, "Kick In" }, learnedKickBleed (25));
    const auto* p = rig.profiles.findProfile (kick);

    // otherKickMic is locked with kick, so the request lands on kick's shared profile; nothing
    // changes until the next block calls applyRequests.
    EXPECT_TRUE (rig.profiles.requestReset (otherKickMic));
    EXPECT_EQ (p->updateCount, 25); // the running block keeps its profile

    rig.runBlock (64, [] (int) { return 0.0; });
    expectFresh (*p);
    EXPECT_EQ (p->sourceMode, kickGroup);

    EXPECT_TRUE (rig.profiles.requestReset (0x7777)); // nobody's: nothing happens
    rig.runBlock (64, [] (int) { return 0.0; });
    EXPECT_NE (rig.profiles.findProfile (kick), nullptr);
}

TEST (BleedProfileListConcurrency, ReaderNeverSeesATornList)
{
    BleedProfileList list;
    constexpr int publications = 200000;
    std::atomic<bool> done { false };

    // Each publication fills every entry with k, marks it learned when k is even and publishes k
    // mod (capacity + 1) entries, so a consistent read is fully determined by its first entry and
    // its count.
    std::thread writer ([&]
                        {
                            ProfileListEntry entries[BleedProfileList::capacity];
                            for (int k = 1; k <= publications; ++k)
                            {
                                for (auto& e : entries)
                                    e = { k, k, k % 2 == 0 };
                                list.publish (entries, k % (BleedProfileList::capacity + 1));
                            }
                            done = true;
                        });

    int reads = 0, torn = 0;
    ProfileListEntry out[BleedProfileList::capacity];
    // Reads until the writer finishes, and at least once; a read of zero entries checks nothing.
    while (! done || reads == 0)
    {
        const int n = list.read (out);
        ++reads;
        for (int i = 0; i < n; ++i)
            if (out[i].sourceHash != out[0].sourceHash || out[i].updateCount != out[0].sourceHash
                || out[i].learned != (out[0].sourceHash % 2 == 0) || n != out[0].sourceHash % (BleedProfileList::capacity + 1))
                ++torn;
    }
    writer.join();

    EXPECT_EQ (torn, 0);
    // After join, a read returns the last publication.
    EXPECT_EQ (list.read (out), publications % (BleedProfileList::capacity + 1));
    EXPECT_EQ (out[0].updateCount, publications);
}
