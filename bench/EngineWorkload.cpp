// A fixed amount of work for instruction counts: callgrind slows Google Benchmark's timing loop,
// so its iteration count, and with it the count, varies from run to run. This processes the
// same seconds of the benchmark's tom track through one learned engine every time:
//   valgrind --tool=callgrind --toggle-collect='*processWorkload*' build/bench/hoopvane_workload [seconds]
// and the instructions per sample are the collected total over seconds * 48000.
#include "LearnedEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blockSize = 64;

/** Not inlined, so callgrind can count this alone and leave the learning out. */
[[gnu::noinline]] float processWorkload (hoopvane::DetectionEngine& engine, const std::vector<float>& source, int seconds)
{
    const auto parameters = hoopvane::bench::toneStagesActive();
    std::vector<float> block ((size_t) blockSize);
    const auto blocks = (size_t) seconds * (size_t) hoopvane::bench::sampleRate / blockSize;
    float sum = 0.0f;
    size_t position = 0;
    for (size_t b = 0; b < blocks; ++b)
    {
        if (position + (size_t) blockSize > source.size())
            position = 0;
        std::copy_n (source.data() + position, blockSize, block.data());
        float* channels[] = { block.data() };
        engine.setParameters (parameters);
        engine.process (channels, 1, nullptr, 0, blockSize, -1);
        sum += block.front();
        position += (size_t) blockSize;
    }
    return sum;
}
} // namespace

int main (int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi (argv[1]) : 10;
    hoopvane::DetectionEngine engine;
    hoopvane::bench::learnedEngine (engine, blockSize);
    if (! engine.getLearning().isLearned())
    {
        std::fprintf (stderr, "the engine did not learn the drum\n");
        return 1;
    }
    const auto source = hoopvane::bench::tomTrack ((int) hoopvane::bench::sampleRate * 3, 4.0);
    std::printf ("%d s processed (checksum %g)\n", seconds, (double) processWorkload (engine, source, seconds));
    return 0;
}
