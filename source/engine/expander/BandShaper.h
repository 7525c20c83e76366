#pragma once

#include "ExpanderVoicing.h"
#include "engine/dsp/DoublePair.h"
#include "engine/dsp/StateVariableFilter.h"

#include <array>

namespace hoopvane
{
/** Applies the expander's three band gains to a stereo pair: the loudest band as a broadband
    gain, then a low shelf at the band's low edge, a bell at its centre and a high shelf at its
    high edge for the other two bands' offsets from it. Each section is a state-variable filter
    whose outputs are mixed, so a gain change never disturbs the filter state. The two channels
    run together, one per lane of a DoublePair. */
class BandShaper
{
public:
    static constexpr int numChannels = 2;

    struct Frame
    {
        double left, right;
    };

    void prepare (double sampleRate, const DetectionBand& band) noexcept;
    /** Clears the filter states and returns to unity gain. */
    void reset() noexcept;

    /** Sets the low, mid and high gains in dB (all at or below 0). Shelf amounts are only
        recomputed when an offset changes. [audio thread] */
    void setGains (const std::array<double, 3>& gainsDb) noexcept;

    /** Both channels at once. [audio thread] */
    Frame process (double left, double right) noexcept;

    /** One channel alone. [audio thread] */
    double process (int channel, double x) noexcept;

private:
    struct Section
    {
        SvfCoefficients coefficients;
        double offsetDb = 0.0;
        double a = 1.0, aSquared = 1.0; ///< A and A² of the offset
        /** The mix factors of the low-pass and band-pass outputs, derived from A and k. */
        double lowPassMix = 0.0, bandPassMix = 0.0;

        /** True when the offset changed. */
        bool setOffset (double newOffsetDb) noexcept;
    };

    /** The integrator states of the low shelf, the bell and the high shelf. */
    template <typename Value>
    struct Integrators
    {
        Value ic1[3] {}, ic2[3] {};
    };

    void updateMixes() noexcept;

    template <typename Value>
    Value shape (Value x, Integrators<Value>& s) const noexcept;

    double topDb = 0.0, topGain = 1.0;
    Section lowShelf, bell, highShelf;
    Integrators<DoublePair> states; ///< one channel per lane
};
} // namespace hoopvane
