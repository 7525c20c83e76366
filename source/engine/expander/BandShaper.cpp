/*
 * Applies the three band gains as one broadband gain plus three cascaded state-variable sections:
 * a low shelf, a bell and a high shelf, each mixing its low-pass and band-pass outputs into the
 * signal. setGains splits the gains into the loudest band and the other bands' dB offsets from it,
 * and mix factors are recomputed only when an offset changes. The stereo process runs both
 * channels in the lanes of one DoublePair; the single-channel overload copies one lane's
 * integrators out and writes them back.
 */
#include "BandShaper.h"
#include "engine/dsp/Units.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double shelfDamping = 2.0 / 1.1;
    constexpr double bellDamping = 4.0;
    /** Offsets smaller than this are inaudible; treating them as 0 keeps the shelves at rest. */
    constexpr double negligibleOffsetDb = 0.01;

    constexpr int lowSection = 0, bellSection = 1, highSection = 2;

    /** One step of a state-variable filter (the same operations as SvfState), for one channel
        or two. */
    template <typename Value>
    void svfStep (const SvfCoefficients& c, Value x, Value& ic1, Value& ic2, Value& lowPass, Value& bandPass) noexcept
    {
        const Value v3 = x - ic2;
        const Value v1 = c.a1 * ic1 + c.a2 * v3;
        const Value v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
        // Each integrator becomes twice its new value minus its old one, passed through flushTiny
        // before it is fed back.
        ic1 = flushTiny (2.0 * v1 - ic1);
        ic2 = flushTiny (2.0 * v2 - ic2);
        lowPass = v2;
        bandPass = v1;
    }
} // namespace

void BandShaper::prepare (double sampleRate, const DetectionBand& band) noexcept
{
    lowShelf.coefficients = SvfCoefficients::design (sampleRate, band.lowHz, shelfDamping);
    bell.coefficients = SvfCoefficients::design (sampleRate, band.centreHz(), bellDamping);
    highShelf.coefficients = SvfCoefficients::design (sampleRate, band.highHz, shelfDamping);
    updateMixes();
}

void BandShaper::reset() noexcept
{
    states = {};
    topDb = 0.0;
    topGain = 1.0;
    for (auto* section : { &lowShelf, &bell, &highShelf })
        section->setOffset (0.0);
    updateMixes();
}

bool BandShaper::Section::setOffset (double newOffsetDb) noexcept
{
    if (std::abs (newOffsetDb) < negligibleOffsetDb)
        newOffsetDb = 0.0;

    // Returning false for an unchanged offset lets setGains skip updateMixes.
    if (newOffsetDb == offsetDb)
        return false;

    offsetDb = newOffsetDb;
    // A = 10^(offset / 40): a gain of half the offset in dB.
    a = dbToGainFast (0.5 * offsetDb);
    // For an offset of -6 dB, a is about 0.708 and aSquared about 0.501, so A² carries the whole
    // offset.
    aSquared = a * a;
    return true;
}

void BandShaper::updateMixes() noexcept
{
    // Grouped as the per-sample expressions were, so the products round the same way.
    lowShelf.lowPassMix = lowShelf.aSquared - 1.0;
    lowShelf.bandPassMix = (lowShelf.a - 1.0) * lowShelf.coefficients.k;
    bell.bandPassMix = (bell.aSquared - 1.0) * bell.coefficients.k;
    highShelf.lowPassMix = 1.0 - highShelf.aSquared;
    highShelf.bandPassMix = (1.0 - highShelf.a) * highShelf.a * highShelf.coefficients.k;
}

void BandShaper::setGains (const std::array<double, 3>& gainsDb) noexcept
{
    // Since topDb is the largest gain, every offset is at or below 0 dB: gains of -3, -10 and -6
    // dB give topDb -3 and offsets 0, -7 and -3, so the low shelf rests.
    const double newTopDb = std::max ({ gainsDb[0], gainsDb[1], gainsDb[2] });
    if (newTopDb != topDb)
    {
        topDb = newTopDb;
        topGain = dbToGainFast (topDb);
    }

    const bool lowChanged = lowShelf.setOffset (gainsDb[0] - topDb);
    const bool bellChanged = bell.setOffset (gainsDb[1] - topDb);
    const bool highChanged = highShelf.setOffset (gainsDb[2] - topDb);
    if (lowChanged || bellChanged || highChanged)
        updateMixes();
}

template <typename Value>
Value BandShaper::shape (Value x, Integrators<Value>& s) const noexcept
{
    Value lowPass, bandPass;
    // The broadband gain comes first, so each section only has to apply its band's offset from the
    // loudest band.
    x *= topGain;

    svfStep (lowShelf.coefficients, x, s.ic1[lowSection], s.ic2[lowSection], lowPass, bandPass);
    // With a at 1 both mix factors are 0, and the section adds nothing to x.
    x += lowShelf.lowPassMix * lowPass + lowShelf.bandPassMix * bandPass;

    svfStep (bell.coefficients, x, s.ic1[bellSection], s.ic2[bellSection], lowPass, bandPass);
    x += bell.bandPassMix * bandPass;

    svfStep (highShelf.coefficients, x, s.ic1[highSection], s.ic2[highSection], lowPass, bandPass);
    // The high shelf scales the whole signal by A² and gives the low part back through 1 - A², so
    // content below its edge keeps the gain it already has.
    return highShelf.aSquared * x + highShelf.lowPassMix * lowPass + highShelf.bandPassMix * bandPass;
}

BandShaper::Frame BandShaper::process (double left, double right) noexcept
{
    const auto y = shape (DoublePair { left, right }, states);
    return { y[0], y[1] };
}

double BandShaper::process (int channel, double x) noexcept
{
    // A copy of one lane, written back below, so the other channel's integrators are left as they
    // were.
    Integrators<double> lane;
    for (int i = 0; i < 3; ++i)
    {
        lane.ic1[i] = states.ic1[i][channel];
        lane.ic2[i] = states.ic2[i][channel];
    }

    const double y = shape (x, lane);

    for (int i = 0; i < 3; ++i)
    {
        states.ic1[i][channel] = lane.ic1[i];
        states.ic2[i][channel] = lane.ic2[i];
    }
    return y;
}
} // namespace hoopvane
