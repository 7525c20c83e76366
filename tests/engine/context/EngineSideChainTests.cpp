#include "engine/DetectionEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct Render
{
    std::vector<float> output;
    float contextReductionDb = 0.0f;
};

/** A tom track with a loud, noisy music bus on the side chain, through one engine. */
Render renderWithSideChain (int scSource, bool connectSideChain)
{
    hoopvane::DetectionEngine engine;
    engine.prepare (rate, blockSize, 0);
    hoopvane::ParameterSnapshot parameters;
    parameters.scSource = scSource;

    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    const int length = (int) (4.0 * rate);
    Render render;
    render.output.resize ((size_t) length);

    std::vector<float> main ((size_t) blockSize), bus ((size_t) blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = std::fmod ((start + i) / rate, 0.5);
            main[(size_t) i] = (float) (0.6 * std::exp (-t / 0.08) * std::sin (2.0 * 3.14159265358979 * 110.0 * t));
            bus[(size_t) i] = noise (random);
        }
        float* channels[] = { main.data() };
        const float* sideChain[] = { bus.data() };
        engine.setParameters (parameters);
        engine.process (channels, 1, connectSideChain ? sideChain : nullptr, connectSideChain ? 1 : 0, blockSize, start);
        std::copy (main.begin(), main.end(), render.output.begin() + start);
    }
    render.contextReductionDb = engine.getExports().contextReductionDb.load();
    return render;
}
} // namespace

// "Det2" and "Cymbal" are kept for the saved state but change nothing; "Context" listens to the
// bus and lowers the context gain when the bus is loud.
TEST (EngineSideChain, OnlyTheContextSourceChangesTheOutput)
{
    const auto off = renderWithSideChain (0, true);
    const auto unconnected = renderWithSideChain (1, false);
    EXPECT_EQ (off.output, unconnected.output) << "\"Context\" without a side chain is \"Off\"";

    for (const int inert : { 2, 3 })
        EXPECT_EQ (renderWithSideChain (inert, true).output, off.output) << "SC_SRC " << inert;

    const auto context = renderWithSideChain (1, true);
    EXPECT_LT (context.contextReductionDb, off.contextReductionDb - 3.0f);
    EXPECT_NE (context.output, off.output);
}
