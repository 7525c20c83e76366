/*
 * Computes biquad coefficients with the Audio EQ Cookbook formulas. Each design limits its
 * frequency, takes the cosine and sine of the normalised angle and forms alpha = sin w / 2q. It
 * then divides every coefficient by a0, so BiquadState::process() can assume a0 = 1 and store only
 * five values.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double maximumDesignFraction = 0.45;
    constexpr double minimumDesignFrequency = 10.0;

    struct Angle
    {
        double cosW, sinW;
    };

    Angle angleOf (double sampleRate, double frequencyHz) noexcept
    {
        // Example: 1000 Hz at 48 kHz gives w = 2 pi * 1000 / 48000, about 0.131 rad.
        const double w = 2.0 * pi * limitDesignFrequency (frequencyHz, sampleRate) / sampleRate;
        return { std::cos (w), std::sin (w) };
    }

    BiquadCoefficients normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        // a0 is not stored: after the division it is 1 by construction.
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }
} // namespace

double limitDesignFrequency (double frequencyHz, double sampleRate) noexcept
{
    // Upper limit first, then lower: 30 kHz at 48 kHz becomes 21.6 kHz, and 5 Hz becomes 10 Hz. At
    // a sample rate of 20, 0.45 * 20 = 9 still yields 10 Hz.
    return std::max (minimumDesignFrequency, std::min (frequencyHz, maximumDesignFraction * sampleRate));
}

namespace rbj
{
    BiquadCoefficients lowPass (double sampleRate, double frequencyHz, double q) noexcept
    {
        const auto [c, s] = angleOf (sampleRate, frequencyHz);
        const double alpha = s / (2.0 * q);
        // DC gain is exactly 1: the b terms sum to 2(1 - c) and so do the a terms.
        return normalise ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    BiquadCoefficients highPass (double sampleRate, double frequencyHz, double q) noexcept
    {
        const auto [c, s] = angleOf (sampleRate, frequencyHz);
        const double alpha = s / (2.0 * q);
        return normalise ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    BiquadCoefficients bandPass (double sampleRate, double frequencyHz, double q) noexcept
    {
        const auto [c, s] = angleOf (sampleRate, frequencyHz);
        const double alpha = s / (2.0 * q);
        // With b1 = 0 and b2 = -b0 the section passes nothing at DC or Nyquist.
        return normalise (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    BiquadCoefficients peaking (double sampleRate, double frequencyHz, double q, double gainDb) noexcept
    {
        const auto [c, s] = angleOf (sampleRate, frequencyHz);
        const double alpha = s / (2.0 * q);
        // a is the square root of the linear gain: +6 dB gives a of about 1.41 and a peak gain of
        // about 2.
        const double a = std::pow (10.0, gainDb / 40.0);
        return normalise (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
    }

    BiquadCoefficients lowShelf (double sampleRate, double frequencyHz, double q, double gainDb) noexcept
    {
        const auto [c, s] = angleOf (sampleRate, frequencyHz);
        const double alpha = s / (2.0 * q);
        const double a = std::pow (10.0, gainDb / 40.0);
        // Shared shelf term 2 sqrt(a) alpha; it appears with opposite signs in the outer
        // coefficients.
        const double k = 2.0 * std::sqrt (a) * alpha;
        return normalise (a * ((a + 1.0) - (a - 1.0) * c + k),
                          2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                          a * ((a + 1.0) - (a - 1.0) * c - k),
                          (a + 1.0) + (a - 1.0) * c + k,
                          -2.0 * ((a - 1.0) + (a + 1.0) * c),
                          (a + 1.0) + (a - 1.0) * c - k);
    }

    BiquadCoefficients highShelf (double sampleRate, double frequencyHz, double q, double gainDb) noexcept
    {
        const auto [c, s] = angleOf (sampleRate, frequencyHz);
        const double alpha = s / (2.0 * q);
        const double a = std::pow (10.0, gainDb / 40.0);
        const double k = 2.0 * std::sqrt (a) * alpha;
        // Mirrors lowShelf() with the signs of the cosine terms reversed, moving the gain from low
        // to high frequencies.
        return normalise (a * ((a + 1.0) + (a - 1.0) * c + k),
                          -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                          a * ((a + 1.0) + (a - 1.0) * c - k),
                          (a + 1.0) - (a - 1.0) * c + k,
                          2.0 * ((a - 1.0) - (a + 1.0) * c),
                          (a + 1.0) - (a - 1.0) * c - k);
    }
} // namespace rbj
} // namespace hoopvane
