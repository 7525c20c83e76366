#pragma once

#include "DrumSignals.h"
#include "engine/DetectionEngine.h"

/** The engine set-up the benchmarks share. */
namespace hoopvane::bench
{
/** An engine that has learned the track's drum, as on a session after "LEARN". */
inline DetectionEngine& learnedEngine (DetectionEngine& engine, int blockSize, std::int32_t idHash = 0, double pitchHz = 110.0)
{
    engine.prepare (sampleRate, blockSize, idHash);
    ParameterSnapshot parameters;
    parameters.learn = true;
    auto copy = tomTrack ((int) sampleRate * 6, 2.0, pitchHz);
    for (size_t start = 0; start + (size_t) blockSize <= copy.size(); start += (size_t) blockSize)
    {
        float* channels[] = { copy.data() + start, copy.data() + start };
        engine.setParameters (parameters);
        engine.process (channels, 1, nullptr, 0, blockSize, -1);
    }
    return engine;
}

/** Every tone stage working: attack enhancer, LF tightener, body boost with ring cut, and both
    output filters at 24 dB per octave. */
inline ParameterSnapshot toneStagesActive()
{
    ParameterSnapshot p;
    p.attack = 0.5f;
    p.lfTightDb = -12.0f;
    p.resGainDb = 6.0f;
    p.hpfSlope = 4;
    p.hpfFreq = 60.0f;
    p.lpfSlope = 4;
    p.lpfFreq = 9000.0f;
    return p;
}
} // namespace hoopvane::bench
