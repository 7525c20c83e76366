/*
 * Times the detection engine under Google Benchmark in two set-ups. One learned engine processes a
 * looped tom track in place, block by block, with or without every tone stage on. A session of
 * linked engines, each with its own instance id, pitch and track, takes turns processing one block
 * each. Both report seconds per processed sample frame through an inverted, iteration-invariant
 * rate counter. The session resets the shared registry before and after its run, so its instances
 * do not carry over into the next run.
 */
#include "LearnedEngine.h"
#include "link/InstanceHash.h"
#include "link/SharedInstanceRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using hoopvane::bench::learnedEngine;
using hoopvane::bench::sampleRate;
using hoopvane::bench::tomTrack;
using hoopvane::bench::toneStagesActive;

void learnedEngine (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int numChannels = (int) state.range (1);
    const bool toneActive = state.range (2) != 0;
    // Three seconds of tom at four hits a second. Both channels start as copies of it.
    const auto source = tomTrack ((int) sampleRate * 3, 4.0);

    hoopvane::DetectionEngine engine;
    // The argument types pick the bench helper, not this function. It learns from its own
    // six-second track, so the engine is already learned when timing starts.
    learnedEngine (engine, blockSize);
    if (! engine.getLearning().isLearned())
        state.SkipWithError ("the engine did not learn the drum");

    const auto parameters = toneActive ? toneStagesActive() : hoopvane::ParameterSnapshot {};
    std::vector<float> left = source, right = source;
    size_t position = 0;

    for (auto _ : state)
    {
        // The engine overwrites the buffers it processes, so they are refilled from the source
        // once the next block would run past the end. At 512 samples, the 144000 samples hold 281
        // full blocks before the refill.
        if (position + (size_t) blockSize > left.size())
        {
            left = source;
            right = source;
            position = 0;
        }
        // Both pointers sit at the same position. process gets numChannels as their count.
        float* channels[] = { left.data() + position, right.data() + position };
        // Parameters are set before every block, so that call is part of the timed cost.
        engine.setParameters (parameters);
        engine.process (channels, numChannels, nullptr, 0, blockSize, -1);
        // Keeps the compiler from dropping the processed writes as unused.
        benchmark::ClobberMemory();
        position += (size_t) blockSize;
    }

    // Seconds per sample frame; the report prints it with an SI prefix ("250n" is 250 ns).
    state.counters["time_per_sample"] = benchmark::Counter ((double) blockSize,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

/** A drum session in one process: every instance learned, linked and registered, so each block
    also reads the others' hits, publishes its own and refreshes its peers from the registry. The
    instances take turns one block each, as a host's audio thread runs a session's tracks. */
void linkedSession (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int numInstances = (int) state.range (1);
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    registry.resetForTests();

    std::vector<std::unique_ptr<hoopvane::DetectionEngine>> engines;
    std::vector<std::vector<float>> tracks;
    for (int i = 0; i < numInstances; ++i)
    {
        // A distinct id per instance: i = 3 gives "100003" followed by 26 'f' characters, 32
        // characters in all.
        const auto id = std::to_string (100000 + i) + std::string (26, 'f');
        // Each instance gets its own drum pitch: instance 0 at 80 Hz, instance 7 at 185 Hz,
        // instance 63 at 1025 Hz.
        const double pitch = 80.0 + 15.0 * i;
        engines.push_back (std::make_unique<hoopvane::DetectionEngine>());
        engines.back()->setInstanceId (id);
        registry.registerInstance (id, "TOM", 2, 0);
        // Learning passes the hash of the id that was just registered, together with this
        // instance's pitch.
        learnedEngine (*engines.back(), blockSize, hoopvane::hashInstanceId (id), pitch);
        tracks.push_back (tomTrack ((int) sampleRate * 3, 4.0, pitch));
        if (! engines.back()->getLearning().isLearned())
            state.SkipWithError ("an instance did not learn its drum");
    }

    hoopvane::ParameterSnapshot parameters;
    parameters.link = true;
    std::vector<float> buffer ((size_t) blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        // Every track is three seconds long, so checking the first one covers all of them.
        if (position + (size_t) blockSize > tracks.front().size())
            position = 0;
        for (int i = 0; i < numInstances; ++i)
        {
            // The buffer is processed in place, so each instance gets a fresh copy of its own
            // track before its turn.
            std::copy_n (tracks[(size_t) i].data() + position, blockSize, buffer.data());
            float* channels[] = { buffer.data() };
            engines[(size_t) i]->setParameters (parameters);
            // Unlike the single-engine run, the sample position is passed here instead of -1.
            engines[(size_t) i]->process (channels, 1, nullptr, 0, blockSize, (std::int64_t) position);
        }
        benchmark::ClobberMemory();
        position += (size_t) blockSize;
    }

    // Per sample and per instance: the cost one track of the session adds.
    state.counters["time_per_sample"] = benchmark::Counter ((double) blockSize * numInstances,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The engines are destroyed before the registry is reset.
    engines.clear();
    registry.resetForTests();
}

// Two block sizes times two session sizes make four runs.
BENCHMARK (linkedSession)
    ->ArgNames ({ "block", "instances" })
    ->ArgsProduct ({ { 64, 512 }, { 8, 64 } });

// Two block sizes, two channel counts and tone on or off make eight runs.
BENCHMARK (learnedEngine)
    ->ArgNames ({ "block", "channels", "tone" })
    ->ArgsProduct ({ { 64, 512 }, { 1, 2 }, { 0, 1 } });
