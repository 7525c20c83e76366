#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace hoopvane
{
/** Level in decibels to a linear gain. Not for per-sample use where a cached value does. */
inline double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

/** Linear level to decibels; the caller keeps the level above 0. */
inline double gainToDb (double gain) noexcept { return 20.0 * std::log10 (gain); }

/** dbToGain() through one exponential, within a few units in the last place of it and a
    fraction of pow's cost: for per-sample values that only scale the audio. */
inline double dbToGainFast (double db) noexcept
{
    constexpr double nepersPerDb = 0.11512925464970228420; // ln 10 / 20
    return std::exp (db * nepersPerDb);
}

/** gainToDb() through the natural logarithm, within a few units in the last place of it: for
    per-sample use. */
inline double gainToDbFast (double gain) noexcept
{
    constexpr double dbPerNeper = 8.6858896380650365530; // 20 / ln 10
    return std::log (gain) * dbPerNeper;
}

/** dbToGain() within 3e-10 of it (relative), inline instead of a call into the maths library,
    which costs several times as much: for gains that only scale the audio and feed no decision.
    db is at most +6000; levels below -6000 dB are taken at that limit. */
inline double dbToGainApprox (double db) noexcept
{
    constexpr double octavesPerDb = 0.16609640474436811739; // log2(10) / 20
    constexpr double ln2 = 0.69314718055994530942;
    // Adding 1.5 * 2^52 rounds to a whole number, which then sits in the low bits of the mantissa.
    constexpr double roundingShift = 0x1.8p52;

    const double octaves = std::max (db * octavesPerDb, -1020.0);
    const double shifted = octaves + roundingShift;
    const auto whole = std::bit_cast<std::int64_t> (shifted) - std::bit_cast<std::int64_t> (roundingShift);
    const double y = (octaves - (shifted - roundingShift)) * ln2; // |y| <= ln2 / 2

    // e^y by its Taylor series to degree 8: the rest is below 3e-10 of it.
    double p = 1.0 / 40320.0;
    p = p * y + 1.0 / 5040.0;
    p = p * y + 1.0 / 720.0;
    p = p * y + 1.0 / 120.0;
    p = p * y + 1.0 / 24.0;
    p = p * y + 1.0 / 6.0;
    p = p * y + 0.5;
    p = p * y + 1.0;
    p = p * y + 1.0;
    // Times 2^whole, straight into the exponent bits.
    return std::bit_cast<double> (std::bit_cast<std::int64_t> (p) + whole * (std::int64_t { 1 } << 52));
}

/** gainToDb() within 2e-10 dB of it, inline: for gains that only scale the audio and feed no
    decision. The gain is a positive normal number. */
inline double gainToDbApprox (double gain) noexcept
{
    constexpr double dbPerNeper = 8.6858896380650365530; // 20 / ln 10
    constexpr double dbPerOctave = 6.0205999132796239042; // 20 log10(2)
    constexpr std::int64_t sqrtHalfBits = 0x3fe6a09e667f3bcd;

    // gain = 2^octaves * m with m in [sqrt(1/2), sqrt(2)), read off the bits.
    const auto bits = std::bit_cast<std::int64_t> (gain);
    const std::int64_t octaves = (bits - sqrtHalfBits) >> 52;
    const double m = std::bit_cast<double> (bits - octaves * (std::int64_t { 1 } << 52));

    // ln m = 2 atanh s by its series to s^11: |s| < 0.172, so the rest is below 2e-11.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 2.0 / 11.0;
    p = p * z + 2.0 / 9.0;
    p = p * z + 2.0 / 7.0;
    p = p * z + 2.0 / 5.0;
    p = p * z + 2.0 / 3.0;
    const double lnM = 2.0 * s + s * z * p;
    return (double) octaves * dbPerOctave + lnM * dbPerNeper;
}

/** A duration in milliseconds as a whole number of samples (truncated). */
inline int samplesForMs (double ms, double sampleRate) noexcept { return (int) (ms * 0.001 * sampleRate); }
} // namespace hoopvane
