#pragma once

#include <cmath>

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

/** A duration in milliseconds as a whole number of samples (truncated). */
inline int samplesForMs (double ms, double sampleRate) noexcept { return (int) (ms * 0.001 * sampleRate); }
} // namespace hoopvane
