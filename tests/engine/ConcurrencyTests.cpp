/*
 * Runs DetectionEngine instances on several std::threads at once while the test's own thread acts
 * as the host's message thread. That thread polls meter exports and one-shot events, drives the
 * shared instance registry (link analysis, pair locks, renames), and hands restores to an engine
 * while reading its published copy. Every worker lowers a shared atomic counter or flag after its
 * last block, so the polling loop runs exactly as long as audio is being processed. The workers
 * are joined before any final check, so those checks see their last writes. The registry test
 * resets the shared exchange before and after itself so no state leaks between tests.
 */
#include "engine/DetectionEngine.h"
#include "exchange/SharedExchangeReset.h"
#include "link/InstanceHash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <random>
#include <thread>
#include <vector>

// Several instances on their own audio threads while a message thread polls their exports, as in
// a host. Run under ThreadSanitizer (scripts/test.sh does) this proves the exchange race-free.
TEST (Concurrency, EnginesOnSeveralThreadsWithAMessageThreadReadingExports)
{
    // 400 blocks of 128 samples is 51,200 samples, about 1.07 s at 48 kHz, per instance.
    constexpr int numInstances = 4;
    constexpr int blockSize = 128;
    constexpr int numBlocks = 400;

    std::vector<std::unique_ptr<hoopvane::DetectionEngine>> engines;
    for (int i = 0; i < numInstances; ++i)
    {
        engines.push_back (std::make_unique<hoopvane::DetectionEngine>());
        // Each instance gets a different third prepare argument: 0, 3, 6 and 9.
        engines.back()->prepare (48000.0, blockSize, i * 3);
    }

    std::atomic<int> running { numInstances };
    std::vector<std::thread> audioThreads;
    for (int i = 0; i < numInstances; ++i)
    {
        // i is captured by value so each thread keeps its own index; everything else is shared by
        // reference, and only thread i ever calls into engine i.
        audioThreads.emplace_back ([&, i]
                                   {
            // Seeding from the index makes each thread's noise reproducible and different from the
            // others'.
            std::mt19937 random ((unsigned) i);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            std::vector<float> left (blockSize), right (blockSize);
            hoopvane::ParameterSnapshot parameters;
            // Modes 0, 1, 2, 0, so three modes run side by side.
            parameters.mode = i % 3;

            for (int b = 0; b < numBlocks; ++b)
            {
                for (int s = 0; s < blockSize; ++s)
                    left[(size_t) s] = right[(size_t) s] = noise (random);
                float* channels[] = { left.data(), right.data() };
                // Bypass toggles every 50 blocks (0–49 on, 50–99 bypassed, and so on), giving four
                // bypassed stretches and repeated fades while the meters are being read.
                parameters.bypass = (b / 50) % 2 == 1;
                engines[(size_t) i]->setParameters (parameters);
                engines[(size_t) i]->process (channels, 2, nullptr, 0, blockSize, b * blockSize);
            }
            --running; });
    }

    double sum = 0.0;
    // Relaxed loads are enough here: each read only has to see a whole value, not one ordered
    // against other writes.
    while (running.load() > 0)
    {
        for (auto& engine : engines)
        {
            auto& exports = engine->getExports();
            sum += exports.inputLevel.load (std::memory_order_relaxed);
            sum += exports.gainReductionMeter.load (std::memory_order_relaxed);
            sum += hoopvane::EngineExports::consume (exports.learnCompletedEvent) ? 1.0 : 0.0;
        }
        std::this_thread::yield();
    }

    // Joined before asserting, so the loads below see each worker's final block.
    for (auto& t : audioThreads)
        t.join();

    EXPECT_GE (sum, 0.0);
    for (auto& engine : engines)
        EXPECT_GT (engine->getExports().inputLevel.load(), 0.0f);
}

//==============================================================================
// Linked instances: each engine reads and writes the hit ring, its slot, the shared clock and the
// registry (try-locks) on its audio thread, while the message thread registers, renames, locks
// pairs and runs the link analysis, as a host with open editors does.
TEST (Concurrency, LinkedEnginesShareHitsWhileTheMessageThreadRunsTheRegistry)
{
    // Eight instances on four threads: thread t processes instances t and t + 4 in turn, so each
    // engine still stays on a single thread.
    constexpr int numInstances = 8;
    constexpr int numThreads = 4;
    constexpr int blockSize = 128;
    // 2300 blocks of 128 samples is about 6.1 s at 48 kHz, which spans the learn window and the
    // late bypass of instance 0.
    constexpr int numBlocks = 2300;
    constexpr double rate = 48000.0;

    // Clears process-wide shared state so registrations from earlier tests cannot leak in.
    resetSharedExchange();
    auto& registry = hoopvane::SharedInstanceRegistry::get();

    std::vector<std::string> ids;
    std::vector<std::unique_ptr<hoopvane::DetectionEngine>> engines;
    for (int i = 0; i < numInstances; ++i)
    {
        // Each id is 31 '0' characters followed by one letter from 'a' to 'h', so all eight are
        // distinct.
        ids.push_back (std::string (31, '0') + (char) ('a' + i));
        engines.push_back (std::make_unique<hoopvane::DetectionEngine>());
        engines.back()->setInstanceId (ids.back());
        // The engine is prepared with the hash of its id, the same hash passed to lockPair below.
        engines.back()->prepare (rate, blockSize, hoopvane::hashInstanceId (ids.back()));
        registry.registerInstance (ids.back(), "MIC", i % 3, 0);
    }

    std::atomic<int> running { numThreads };
    std::vector<std::thread> audioThreads;
    for (int t = 0; t < numThreads; ++t)
    {
        audioThreads.emplace_back ([&, t]
                                   {
            std::mt19937 random ((unsigned) t);
            std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
            std::vector<float> left (blockSize), right (blockSize);

            for (int b = 0; b < numBlocks; ++b)
                for (int i = t; i < numInstances; i += numThreads)
                {
                    // A hit every 40 blocks, at a different moment on every instance.
                    for (int s = 0; s < blockSize; ++s)
                    {
                        // A hit falls on blocks where (b + 5i) % 40 == 0, for the first 64 samples
                        // only: instance 0 at blocks 0, 40, …, instance 1 at 35, 75, …, so hits
                        // are offset by 5 blocks between instances.
                        const bool hit = (b + i * 5) % 40 == 0 && s < 64;
                        left[(size_t) s] = right[(size_t) s] = noise (random) + (hit ? 0.8f * (float) std::sin (0.05 * s) : 0.0f);
                    }
                    float* channels[] = { left.data(), right.data() };
                    hoopvane::ParameterSnapshot parameters;
                    parameters.mode = i % 3;
                    parameters.link = true;
                    // Learning runs from block 101 to 799, 699 blocks or about 1.86 s, covering
                    // roughly 17 hits per instance.
                    parameters.learn = b > 100 && b < 800;
                    // From block 1301 on, only instance 0 is bypassed while its linked partners
                    // keep processing.
                    parameters.bypass = b > 1300 && i == 0;
                    engines[(size_t) i]->setParameters (parameters);
                    engines[(size_t) i]->process (channels, 2, nullptr, 0, blockSize, (std::int64_t) b * blockSize);
                }
            --running; });
    }

    int pass = 0;
    while (running.load() > 0)
    {
        ++pass;
        // The argument grows by 100 on every pass.
        registry.runLinkAnalysisPass (pass * 100.0);
        // The pair is two ids three apart, modulo 8; pass 1, for example, pairs ids 1 and 4.
        const auto a = hoopvane::hashInstanceId (ids[(size_t) (pass % numInstances)]);
        const auto b = hoopvane::hashInstanceId (ids[(size_t) ((pass + 3) % numInstances)]);
        // A three-pass cycle of lock, unlock and leave alone, moving to a different pair each
        // pass.
        if (pass % 3 == 0)
            registry.lockPair (a, b);
        else if (pass % 3 == 1)
            registry.unlockPair (a, b);
        registry.setAutoName (ids[(size_t) (pass % numInstances)], "MIC " + std::to_string (pass));
        // Even while entries are renamed and locked, the registry may never list more entries than
        // there are registered instances.
        EXPECT_LE (registry.snapshotEntries (0).size(), (size_t) numInstances);
        for (auto& engine : engines)
            hoopvane::EngineExports::consume (engine->getExports().learnCompletedEvent);
        // The 1 ms sleep lets many audio blocks pass between registry calls instead of spinning.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    for (auto& t : audioThreads)
        t.join();

    // Unregister, then destroy the engines, then reset, so the shared exchange is empty for later
    // tests.
    for (const auto& id : ids)
        registry.unregisterInstance (id);
    engines.clear();
    resetSharedExchange();
}

// The message thread hands restores over and reads the published copy for saving while the
// audio thread takes the restores and publishes: every copy it reads is one that was published
// whole (its fingerprint's fields agree with each other), never a torn mix.
TEST (Concurrency, RestoresAndSavesWhileTheEngineProcesses)
{
    constexpr int blockSize = 64;
    hoopvane::DetectionEngine engine;
    engine.prepare (48000.0, blockSize, 0);

    std::atomic<bool> done { false };
    std::thread audio ([&]
                       {
        std::vector<float> samples (blockSize);
        hoopvane::ParameterSnapshot parameters;
        parameters.mode = 0;
        for (int b = 0; b < 3000; ++b)
        {
            for (int s = 0; s < blockSize; ++s)
                samples[(size_t) s] = 0.3f * std::sin ((float) (b * blockSize + s) * 0.01f);
            float* channels[] = { samples.data() };
            engine.setParameters (parameters);
            engine.process (channels, 1, nullptr, 0, blockSize, -1);
        }
        done = true; });

    int restores = 0, consistentReads = 0;
    hoopvane::PublishedEngineData published;
    while (! done.load())
    {
        hoopvane::RestoredEngineData data;
        data.mode = hoopvane::DrumMode::kick;
        // Levels cycle from 0.101 up to 0.599 and then 0.1. Each restore sets band63 equal to
        // hitLevel, so a torn copy would show them unequal.
        const double level = 0.1 + 0.001 * (++restores % 500);
        data.fingerprint.band63 = level;
        data.fingerprint.hitLevel = level;
        data.fingerprint.valid = true;
        engine.requestRestore (data);

        // Only reads for which readPublishedData returns true are checked and counted.
        if (engine.readPublishedData (published))
        {
            EXPECT_EQ (published.fingerprint.band63, published.fingerprint.hitLevel);
            ++consistentReads;
        }
    }
    audio.join();
    EXPECT_GT (consistentReads, 0);
    // Expects that a valid fingerprint restored mid-stream leaves the engine learned.
    EXPECT_TRUE (engine.getLearning().isLearned());
}
