/*
 * Stress test for the registry under concurrency. Four audio threads each drive the audio-side
 * calls (peer refresh, fingerprint publishing, hit times, levels, mode, lock queries and shared
 * peak) on their own linked instance. Meanwhile the test thread acts as the message thread: it
 * registers, parks and drops a visitor, renames, pairs, runs analysis passes and takes snapshots.
 * The shared `running` counter ends the message loop once every audio thread has finished its
 * iterations. Each thread then retries refreshPeers until a copy succeeds, because it can fail
 * while the lock is busy.
 */
#include "RegistryTestSupport.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace hoopvane;
using namespace hoopvane::test;

using RegistryConcurrency = RegistryTest;

// Audio threads make every engine call while a message thread registers, renames, pairs and
// analyses. Run under ThreadSanitizer this shows the registry race-free; without it, that the
// views the audio threads copy are always whole.
TEST_F (RegistryConcurrency, AudioThreadCallsRaceMessageThreadWork)
{
    constexpr int numAudioThreads = 4;
    constexpr int iterations = 2000;

    std::vector<Instance> instances;
    for (int n = 1; n <= numAudioThreads; ++n)
        instances.push_back (addLinked (n, n % 2));

    // Counts audio threads still in their loop. The message loop below stops when this reaches
    // zero or after 4 × iterations rounds, whichever comes first.
    std::atomic<int> running { numAudioThreads };
    std::vector<std::thread> audioThreads;
    for (int t = 0; t < numAudioThreads; ++t)
    {
        audioThreads.emplace_back ([&, t]
                                   {
            const auto& own = instances[(size_t) t];
            PeerView view;
            // A torn copy would break at least one of these: count within the fixed array and not
            // above total, and every copied name terminated inside its buffer.
            const auto expectWhole = [&view]
            {
                EXPECT_LE (view.count, PeerView::maxPeers);
                EXPECT_LE (view.count, view.total);
                for (int p = 0; p < view.count; ++p)
                    EXPECT_LE (std::strlen (view.peers[p].name), (size_t) nameBufferBytes - 1);
            };

            for (int i = 0; i < iterations; ++i)
            {
                // refreshPeers can return false when it could not take the lock; the view is then
                // not checked.
                if (registry.refreshPeers (own.id, view))
                    expectWhole();

                // Consecutive iterations always differ in hit level by 0.01, far above the change
                // threshold. Each publish is therefore a new fingerprint, which drops unkept pairs
                // and empties the hit ring while other threads read.
                registry.publishFingerprint (own.id, learnedFingerprint (0.5 + 0.01 * (i % 3)), t % 2, true, 0, 100.0);
                // Times rise by 200 ms per iteration, so the ring never restarts. Thread offsets
                // of 0.5 ms keep hits on different instances within 1.5 ms of each other.
                registry.recordHitTime (own.hash, 10000.0 + 200.0 * i + 0.5 * t);
                registry.writeLevels (own.hash, 0.1f * (float) t, 0.2f, t == 1);
                float a = 0.0f, b = 0.0f;
                registry.readLevels (own.hash, a, b);
                registry.updateMode (own.id, t % 2, i % 2);
                // Asks about the next thread's instance, wrapping: thread 3 asks about instance 0.
                registry.isPairLocked (own.hash, instances[(size_t) (t + 1) % numAudioThreads].hash);
                registry.updateSharedPeakReference (0.1 + 0.001 * (i % 100));
            }
            --running;

            // At least one whole copy per thread, whatever the scheduling was.
            while (! registry.refreshPeers (own.id, view))
                std::this_thread::yield();
            expectWhole(); });
    }

    const auto visitor = instanceId (99);
    double nowMs = 0.0;
    for (int i = 0; running.load() > 0 && i < 4 * iterations; ++i)
    {
        registry.registerInstance (visitor, "Visitor", i % 3, 0);
        registry.setAutoName (instances[0].id, "Snare " + std::to_string (i));
        registry.setSameSourcePartner (instances[1].hash, "Drum 3");
        registry.setSameSourcePartner (instances[2].hash, "Drum 2");
        registry.lockPair (instances[0].hash, instances[2].hash);
        registry.unlockPair (instances[1].hash, instances[3].hash);
        registry.erasePair (instances[0].hash, instances[2].hash);
        registry.runLinkAnalysisPass (nowMs += 100.0);
        registry.snapshotEntries (0);
        registry.lockedPairsForMode (1);
        registry.parkInstance (visitor);
        registry.restorePending (visitor);
        // On even rounds the visitor stays registered into the next round's registerInstance, so
        // re-registration runs both on a live entry and from a pending record.
        if (i % 2 == 1)
            registry.unregisterInstance (visitor);
        std::this_thread::yield();
    }

    for (auto& thread : audioThreads)
        thread.join();

    PeerView view;
    // With every thread joined nothing holds the lock, so the copy must succeed. It must list at
    // least the other three linked instances.
    ASSERT_TRUE (registry.refreshPeers (instances[0].id, view));
    EXPECT_GE (view.total, numAudioThreads - 1);
}
