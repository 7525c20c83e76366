#include "BandAnalyser.h"
#include "engine/dsp/DoublePair.h"

#include <cstddef>

namespace hoopvane
{
namespace
{
    constexpr double bandQ = 1.0;
    constexpr double slowWeight = 0.01;
    constexpr double fastWeight = 0.15;

    DoublePair track (DoublePair energy, double weight, DoublePair square) noexcept
    {
        return flushTiny (energy + weight * (square - energy));
    }
} // namespace

void BandAnalyser::prepare (double sampleRate) noexcept
{
    for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
    {
        const auto c = rbj::bandPass (sampleRate, bandCentresHz[k], bandQ);
        b0[k] = c.b0;
        a1[k] = c.a1;
        a2[k] = c.a2;
    }

    reset();
}

void BandAnalyser::reset() noexcept
{
    s1.fill (0.0);
    s2.fill (0.0);
    slowEnergy.fill (0.0);
    fastEnergy.fill (0.0);
}

void BandAnalyser::process (double x) noexcept
{
    static_assert (numBands % 2 == 0);
    const auto xx = splat (x);

    for (std::size_t k = 0; k < (std::size_t) numBands; k += 2)
    {
        // One Biquad per band, with what a band-pass makes of its numerator: b1 x is zero, and
        // b2 x is -b0 x exactly. The results match bit for bit once flushed (only the sign of
        // a zero could differ before).
        const auto gainedX = loadPair (&b0[k]) * xx;
        const auto y = gainedX + loadPair (&s1[k]);
        storePair (&s1[k], flushTiny (loadPair (&s2[k]) - loadPair (&a1[k]) * y));
        storePair (&s2[k], flushTiny (-gainedX - loadPair (&a2[k]) * y));

        const auto square = y * y;
        storePair (&slowEnergy[k], track (loadPair (&slowEnergy[k]), slowWeight, square));
        storePair (&fastEnergy[k], track (loadPair (&fastEnergy[k]), fastWeight, square));
    }
}
} // namespace hoopvane
